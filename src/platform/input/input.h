#pragma once
// Input state for one frame: keys, the pointer (mouse or first touch) and named axes. A window backend
// or a headless script fills it at the start of each frame; behaviours only read it.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/math.h"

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

    // Every finger on the screen, in the order they went down.
    const std::vector<Touch>& touches() const { return touches_; }
    const Touch* findTouch(int64_t id) const;
    void touchDown(int64_t id, Vec2 pos);
    void touchMove(int64_t id, Vec2 pos);
    void touchUp(int64_t id, Vec2 pos);

    // Game controllers currently attached (the backend keeps it up to date).
    int gamepadCount() const { return gamepads_; }
    void setGamepadCount(int n) { gamepads_ = n; }

    // Named axes ("Horizontal", "Vertical", "Mouse X", "Mouse Y", ...); absent axes read 0.
    float getAxis(const std::string& name) const;
    void setAxis(const std::string& name, float v) { axes_[name] = v; }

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
    std::vector<Touch> touches_;
    int gamepads_ = 0;
    std::map<std::string, float> axes_;
    std::function<void(Input&, float)> script_;
};

}  // namespace engine
