/*
 * Turns calls made between frames into a list of steps, then replays that list into the engine's
 * Input. The queueing methods only append to steps_, so Input is unchanged until onFrameStart
 * takes the whole list and applies it from front to back. Each step fills in just the fields its
 * kind reads; the rest keep their defaults.
 */
#include "platform/input/scripted_input.h"

namespace engine {

ScriptedInput::ScriptedInput(Engine& engine) : engine_(engine) {
    // The input state must exist first, so that its frame start runs before this one.
    Input::of(engine_);
}

void ScriptedInput::movePointer(Vec2 position) {
    Step s(Step::Kind::PointerMove);
    s.position = position;
    steps_.push_back(std::move(s));
}

void ScriptedInput::pressPointer(Vec2 position) {
    movePointer(position);
    Step s(Step::Kind::PointerButton);
    s.down = true;
    steps_.push_back(std::move(s));
}

// A new Step has down = false, which makes this a release. It carries no position, so it happens
// wherever the earlier steps have left the pointer.
void ScriptedInput::releasePointer() { steps_.push_back(Step(Step::Kind::PointerButton)); }

void ScriptedInput::turnWheel(float notches) {
    Step s(Step::Kind::Wheel);
    s.value = notches;
    steps_.push_back(std::move(s));
}

void ScriptedInput::setKey(Key key, bool down) {
    Step s(Step::Kind::Key);
    s.key = key;
    s.down = down;
    steps_.push_back(std::move(s));
}

void ScriptedInput::setAxis(std::string_view name, float value) {
    Step s(Step::Kind::Axis);
    // The step outlives this call, so it keeps its own copy of the text the view points to.
    s.axis = std::string(name);
    s.value = value;
    steps_.push_back(std::move(s));
}

void ScriptedInput::onFrameStart() {
    if (steps_.empty()) return;
    Input& in = Input::of(engine_);
    // Taken out first: nothing queued while they are applied belongs to this frame.
    std::vector<Step> steps = std::move(steps_);
    steps_.clear();
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::Kind::PointerMove:
                in.setPointer(s.position);
                break;
            case Step::Kind::PointerButton:
                in.setPointerButton(s.down);
                break;
            case Step::Kind::Wheel:
                in.addScrollWheel(s.value);
                break;
            case Step::Kind::Key:
                in.setKey(s.key, s.down);
                break;
            case Step::Kind::Axis:
                in.setAxis(s.axis, s.value);
                break;
        }
    }
}

}  // namespace engine
