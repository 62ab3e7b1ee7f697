/*
 * Describes the fields of a controller and its parts for loading, and checks that they fit
 * together. The parts refer to each other by name; the index lookups turn a name into a position
 * in its list, or -1. validate() establishes what the lookups rely on: names are present and
 * unique within their list, and every reference finds its target.
 */
#include "platform/anim/animator_controller.h"

#include <set>

namespace engine {

void AnimatorParameter::describe(StructFields<AnimatorParameter>& f) {
    f.field("name", &AnimatorParameter::name, kRequired).field("value", &AnimatorParameter::value);
}

void AnimatorCondition::describe(StructFields<AnimatorCondition>& f) {
    f.field("parameter", &AnimatorCondition::parameter, kRequired).field("value", &AnimatorCondition::value);
}

void AnimatorTransition::describe(StructFields<AnimatorTransition>& f) {
    f.field("to", &AnimatorTransition::to, kRequired)
        .field("conditions", &AnimatorTransition::conditions)
        .field("exitTime", &AnimatorTransition::exitTime);
    // This check sees one transition alone, so whether its names exist is left to the controller's
    // check.
    f.check([](const AnimatorTransition& t) -> std::string {
        // Without either it would fire in every frame.
        if (t.conditions.empty() && !t.exitTime) return "a transition needs conditions or an exit time";
        // The negated comparison refuses NaN as well as negative values.
        if (t.exitTime && !(*t.exitTime >= 0)) return "exitTime must be 0 or more";
        return "";
    });
}

void AnimatorState::describe(StructFields<AnimatorState>& f) {
    f.field("name", &AnimatorState::name, kRequired)
        .field("clip", &AnimatorState::clip)
        .field("transitions", &AnimatorState::transitions);
}

void AnimatorController::describe(StructFields<AnimatorController>& f) {
    f.field("parameters", &AnimatorController::parameters)
        .field("clips", &AnimatorController::clips)
        .field("states", &AnimatorController::states)
        .field("defaultState", &AnimatorController::defaultState);
    // References cross between the lists, so they can be checked only where the whole controller
    // is at hand.
    f.check([](const AnimatorController& c) { return c.validate(); });
}

namespace {
// A linear search that returns the first match. The animator repeats it while running, so its cost
// grows with the length of the list.
template <class T>
int indexByName(const std::vector<T>& list, const std::string& name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return int(i);
    return -1;
}

// Returns a message for the first fault found, or an empty string if there is none. States named
// Main, Garage and Main give "two states are named 'Main'".
template <class T>
std::string duplicateName(const std::vector<T>& list, const char* what) {
    std::set<std::string> seen;
    for (auto& e : list) {
        // An empty name must be refused because elsewhere it has a meaning: no clip for a state,
        // or no chosen default state.
        if (e.name.empty()) return std::string("a ") + what + " needs a name";
        if (!seen.insert(e.name).second) return std::string("two ") + what + "s are named '" + e.name + "'";
    }
    return "";
}
}  // namespace

int AnimatorController::parameterIndex(const std::string& name) const {
    return indexByName(parameters, name);
}
int AnimatorController::clipIndex(const std::string& name) const { return indexByName(clips, name); }
int AnimatorController::stateIndex(const std::string& name) const { return indexByName(states, name); }

std::string AnimatorController::validate() const {
    // Names are checked before references, as a lookup among duplicates would quietly settle on
    // the first. Checking stops at the first fault, so each call reports one at most.
    if (auto e = duplicateName(parameters, "parameter"); !e.empty()) return e;
    if (auto e = duplicateName(clips, "clip"); !e.empty()) return e;
    if (auto e = duplicateName(states, "state"); !e.empty()) return e;
    if (!defaultState.empty() && stateIndex(defaultState) < 0)
        return "defaultState: no state named '" + defaultState + "'";
    for (auto& s : states) {
        std::string where = "state '" + s.name + "'";
        // An empty clip name is allowed and means that the state plays nothing.
        if (!s.clip.empty() && clipIndex(s.clip) < 0) return where + ": no clip named '" + s.clip + "'";
        for (size_t i = 0; i < s.transitions.size(); ++i) {
            const AnimatorTransition& t = s.transitions[i];
            // Transitions have no name of their own, so the message gives their position, counted
            // from 0: "state 'Main', transition 0: ".
            std::string tw = where + ", transition " + std::to_string(i) + ": ";
            if (stateIndex(t.to) < 0) return tw + "no state named '" + t.to + "'";
            for (auto& c : t.conditions)
                if (parameterIndex(c.parameter) < 0) return tw + "no parameter named '" + c.parameter + "'";
        }
    }
    return "";
}

}  // namespace engine
