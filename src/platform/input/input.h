#pragma once
// Input state for one frame: keys, the pointer (mouse or first touch) and named axes (see axes.h). An
// input backend (SDL's events, or a script for headless runs) fills it at the start of each frame;
// behaviours only read it.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/input/axes.h"

namespace engine {

enum class Key : int { Up, Down, Left, Right, W, A, S, D, Space, H, Escape, Return, F11, C, R, P, M, Count };

enum class TouchPhase { Began, Moved, Stationary, Ended };

// One finger on a touch screen, in screen pixels. An ended touch stays listed for the frame it ended in.
struct Touch {
    int64_t id = 0;
    Vec2 position{};
    Vec2 startPosition{};
    TouchPhase phase = TouchPhase::Began;
};

// A change of the pointer's button, where the pointer was at that moment.
struct PointerButtonEvent {
    bool down = false;
    Vec2 position{};
    bool operator==(const PointerButtonEvent&) const = default;
};

class Input {
public:
    // The engine's input, made on first use with the system that runs the script at each frame's start
    // (before every other system) and clears the frame's edges at its end.
    static Input& of(Engine& engine);

    bool getKey(Key k) const { return held_[idx(k)]; }
    bool getKeyDown(Key k) const { return pressed_[idx(k)]; }
    bool getKeyUp(Key k) const { return released_[idx(k)]; }
    void setKey(Key k, bool down);

    // Pointer in screen pixels, origin top-left.
    Vec2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return pointerHeld_; }
    bool pointerPressed() const { return pointerPressed_; }
    bool pointerReleased() const { return pointerReleased_; }
    void setPointer(Vec2 pos) { pointer_ = pos; }
    void setPointerButton(bool down);
    // Where the pointer was when its button last went down.
    Vec2 pointerPressPosition() const { return pointerPress_; }
    // Every press and release since the last call, in order: a quick tap brings both within one frame,
    // and the held state alone would lose it. Kept over one frame end, so that presses that arrive
    // after the interface has looked in a frame reach it in the next; older ones are dropped.
    std::vector<PointerButtonEvent> takePointerButtonEvents();

    // The mouse wheel this frame, in notches (a precise wheel or touchpad gives fractions); positive
    // moves a list towards its end, as turning the wheel towards you does. Cleared at the frame end.
    float scrollWheel() const { return wheel_; }
    void addScrollWheel(float notches);
    // The wheel turned since the last call, where the pointer was when it turned; kept over one frame
    // end as the button events are, so that turns arriving after the interface has looked still count.
    struct WheelTurn {
        float notches = 0;
        Vec2 position{};
    };
    std::vector<WheelTurn> takeScrollWheelTurns();

    // Every finger on the screen, in the order they went down.
    const std::vector<Touch>& touches() const { return touches_; }
    const Touch* findTouch(int64_t id) const;
    void touchDown(int64_t id, Vec2 pos);
    void touchMove(int64_t id, Vec2 pos);
    void touchUp(int64_t id, Vec2 pos);

    // Game controllers currently attached (the backend keeps it up to date).
    int gamepadCount() const { return gamepads_; }
    void setGamepadCount(int n) { gamepads_ = n; }

    // Named axes (axes.h); absent axes read 0. The constants of axes.h go straight to their slots; a
    // name given as text finds the same slot, or an axis of its own when it is none of them.
    float getAxis(axes::Axis a) const { return known_[a.slot]; }
    void setAxis(axes::Axis a, float v) { known_[a.slot] = v; }
    float getAxis(std::string_view name) const;
    void setAxis(std::string_view name, float v);

    // A headless run's script: called at the start of each frame with the game clock.
    void setScript(std::function<void(Input&, float)> script) { script_ = std::move(script); }
    bool hasScript() const { return bool(script_); }

    // Runs the script; the engine calls it at the frame start.
    void beginFrame(float gameTime);
    // Clears the frame's edges (ended touches go, the others become stationary); the engine calls it at
    // the end of each frame, so presses made between frames are seen by the next one.
    void endFrame();

private:
    static size_t idx(Key k) { return static_cast<size_t>(k); }
    static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
    std::array<bool, kKeys> held_{}, pressed_{}, released_{};
    Vec2 pointer_{};
    bool pointerHeld_ = false, pointerPressed_ = false, pointerReleased_ = false;
    Vec2 pointerPress_{};
    struct PendingButtonEvent {
        PointerButtonEvent event;
        bool pastFrameEnd = false;
    };
    std::vector<PendingButtonEvent> buttonEvents_;
    float wheel_ = 0;
    struct PendingWheelTurn {
        WheelTurn turn;
        bool pastFrameEnd = false;
    };
    std::vector<PendingWheelTurn> wheelTurns_;
    std::vector<Touch> touches_;
    int gamepads_ = 0;
    std::array<float, axes::kAll.size()> known_{};
    std::map<std::string, float, std::less<>> otherAxes_;
    std::function<void(Input&, float)> script_;
};

// Where input comes from: a backend writes the engine's Input at the frame start. The SDL event pump
// serves windows; ScriptedInput serves headless runs.
class InputBackend : public EngineSystem {
public:
    // Whether a person can act through it (a window's devices) rather than a script.
    virtual bool interactive() const = 0;
};

}  // namespace engine
