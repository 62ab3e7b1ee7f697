#pragma once
// The input backend of headless runs: a script driver queues what a player would do (pointer moves,
// presses and releases, keys, axes) and each queued step reaches the engine's Input at the start of the
// next frame, in the order given. A press and a release queued for the same frame make a click that
// the frame sees whole (pressed and released), as a quick tap between two frames would.
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"

namespace engine {

class ScriptedInput : public InputBackend {
public:
    explicit ScriptedInput(Engine& engine);

    void movePointer(Vec2 position);
    // Moves there first, then puts the button down.
    void pressPointer(Vec2 position);
    void releasePointer();
    // Turns the mouse wheel where the pointer is then (positive: towards the list's end).
    void turnWheel(float notches);
    void setKey(Key key, bool down);
    void setAxis(std::string_view name, float value);

    // Steps queued for the next frame.
    size_t pending() const { return steps_.size(); }

    bool interactive() const override { return false; }
    void onFrameStart() override;

private:
    struct Step {
        enum class Kind { PointerMove, PointerButton, Wheel, Key, Axis };
        explicit Step(Kind k) : kind(k) {}
        Kind kind;
        Vec2 position{};
        bool down = false;
        Key key = Key::Up;
        std::string axis;
        float value = 0;
    };

    Engine& engine_;
    std::vector<Step> steps_;
};

}  // namespace engine
