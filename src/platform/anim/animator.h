#pragma once
// The animation controller of an object: boolean parameters that game code sets and reads by name,
// and a state machine whose states play clips on the object's own transform. It runs in the late
// update, after the frame's updates and scheduled calls, so a flag raised anywhere in a frame moves
// the object in that same frame, and the pose is final before the frame is drawn.
//
// In scene data:
//
//   { "type": "Animator", "unscaledTime": true,
//     "controller": {
//       "parameters": [ { "name": "IsMainMenuOpen", "value": true }, { "name": "IsGarajOpen" } ],
//       "clips": [ { "name": "ToMain", "duration": 1.2, "easing": "easeInOut",
//                    "position": [0, 2, -6], "rotation": [10, 0, 0] },
//                  { "name": "ToGarage", "duration": 1.5, "position": [4, 1.5, 2], "rotation": [5, 90, 0] }
//                  ],
//       "states": [ { "name": "Main", "clip": "ToMain",
//                     "transitions": [ { "to": "Garage", "conditions": [ { "parameter": "IsGarajOpen" } ] } ]
//                     },
//                   { "name": "Garage", "clip": "ToGarage",
//                     "transitions": [ { "to": "Main",
//                                        "conditions": [ { "parameter": "IsGarajOpen", "value": false },
//                                                        { "parameter": "IsMainMenuOpen", "value": true } ] }
//                                                        ] } ],
//       "defaultState": "Main" } }
//
// - parameters: name (required) and starting value (default false).
// - clips: name (required); duration in seconds (default 1; 0 sets the target at once); easing
//   "linear" (default), "easeIn", "easeOut" or "easeInOut"; and the target of each channel moved:
//   position, rotation (Euler degrees), scale, local to the parent. A clip starts from the pose the
//   object has when its state is entered, so a transition halfway through a flight turns the flight
//   from where the object is, without a jump. A channel left out is not touched.
// - states: name (required), clip (optional: without one the state holds still) and transitions,
//   tried in order; at most one fires per frame. A transition names the state it goes "to", its
//   "conditions" (each a parameter and the value it must have, default true; all must hold) and an
//   optional "exitTime", the share of the state's clip that must have played (1: its end). A
//   transition needs conditions or an exit time.
// - defaultState: the state entered first (default: the first state).
// - unscaledTime: clips run on unscaled time, so they go on while the game is paused (time scale 0).
//
// Every name used must exist; a fault fails the load with the loader's message, e.g.
// "scenes/0-MENU.json: object 'Main Camera', field 'Animator.controller': clips: element 0: easing: ...".
#include <set>
#include <string>

#include "platform/anim/animator_controller.h"
#include "platform/core/behaviour.h"

namespace engine {

class Animator : public Behaviour {
    ENGINE_COMPONENT(Animator)
public:
    AnimatorController controller;
    bool unscaledTime = false;

    // An unknown name reads false.
    bool getBool(const std::string& name) const;
    // Setting an unknown name changes nothing; it is logged the first time.
    void setBool(const std::string& name, bool value);
    bool hasParameter(const std::string& name) const { return controller.parameterIndex(name) >= 0; }

    // The state being played ("" before the first frame, or without states).
    std::string currentState() const;
    // Seconds spent in the current state, and the share of its clip played (1 without a clip).
    float stateTime() const { return stateTime_; }
    float normalizedTime() const;

    void onLateUpdate() override;

private:
    const AnimationClip* clipOf(int state) const;
    void enter(int state);
    bool canFire(const AnimatorTransition& t) const;

    int state_ = -1;
    float stateTime_ = 0;
    Pose entryPose_;
    bool settled_ = false;  // the clip has reached its end and its target was written
    std::set<std::string> warnedUnknown_;
};

}  // namespace engine
