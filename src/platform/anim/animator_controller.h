#pragma once
// The data of an animator: boolean parameters, clips and a state machine whose transitions wait for
// conditions on the parameters and, optionally, for the clip of their state to reach an exit time.
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/core/struct_codec.h"

namespace engine {

struct AnimatorParameter {
    static constexpr const char* kTypeName = "parameter";
    std::string name;
    bool value = false;  // the value the animator starts with, then its current value
    static void describe(StructFields<AnimatorParameter>& f);
};

// Holds when the parameter has the wanted value.
struct AnimatorCondition {
    static constexpr const char* kTypeName = "condition";
    std::string parameter;
    bool value = true;
    static void describe(StructFields<AnimatorCondition>& f);
};

// Fires when every condition holds and, with an exit time, once the state's clip has played at least
// that share of its duration (1: the end). A transition without conditions needs an exit time.
struct AnimatorTransition {
    static constexpr const char* kTypeName = "transition";
    std::string to;
    std::vector<AnimatorCondition> conditions;
    std::optional<float> exitTime;
    static void describe(StructFields<AnimatorTransition>& f);
};

struct AnimatorState {
    static constexpr const char* kTypeName = "state";
    std::string name;
    std::string clip;                             // empty: the state holds the pose it was entered with
    std::vector<AnimatorTransition> transitions;  // tried in order; the first that can fire does
    static void describe(StructFields<AnimatorState>& f);
};

struct AnimatorController {
    static constexpr const char* kTypeName = "animator controller";
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimationClip> clips;
    std::vector<AnimatorState> states;
    std::string defaultState;  // empty: the first state

    // Index of the named entry, or -1.
    int parameterIndex(const std::string& name) const;
    int clipIndex(const std::string& name) const;
    int stateIndex(const std::string& name) const;
    // Every name a state, transition or condition uses exists, and no two entries share a name;
    // returns an empty string or the first fault.
    std::string validate() const;

    static void describe(StructFields<AnimatorController>& f);
};

}  // namespace engine
