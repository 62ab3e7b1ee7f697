#pragma once
// Fingers on the on-screen driving controls in a script run, played as touches, so that they go
// through the controls exactly as a player's thumbs do: a script's press and release of a pedal, a pad
// or the wheel, and the autopilot driven through the pedals and the wheel instead of the keys' axes.
// Each control has a finger of its own, so that gas and wheel are held at once.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/input/driving_controls.h"
#include "platform/input/input.h"

namespace app::script {

class ControlFingers {
public:
    // PedalGas, PedalBrake, SteerLeft, SteerRight, SteeringWheel.
    static bool isControl(std::string_view name);
    // The wheel turns no further either way.
    static constexpr float kMaxWheelDegrees = engine::DrivingControls::kFullLockDegrees;

    explicit ControlFingers(engine::Engine& engine) : engine_(engine) {}

    // A finger goes down on the control at the next frame and stays there until released; the wheel's
    // finger goes down at the top of the wheel and turns it to `degrees` (clockwise > 0), a step a frame.
    // Pressing the wheel again turns the same finger on. Empty, or why the control cannot be pressed.
    std::string press(const std::string& control, float degrees = 0);
    void release(const std::string& control);
    void releaseAll();
    // Every finger is where it was sent (the wheel at its angle).
    bool settled() const;
    // Empty when the controls report the control held (and the wheel at `degrees`), else what they
    // report.
    std::string held(const std::string& control, float degrees = 0) const;
    // Empty when the controls report the control let go of, else what they report.
    std::string letGo(const std::string& control) const;

    // The autopilot's throttle and steering (-1..1) for this frame, as fingers: full pedals pressed for
    // the share of frames the throttle asks (the pads read only 0 or 1), the wheel turned to the
    // steering's angle, or the steering pads pressed as the throttle's pedals are. False when the
    // controls do not steer in the current mode (tilt): the steering is then left to the caller.
    bool drive(float throttle, float steer);

    // At each frame's start, before the controls look: the fingers' touches for this frame.
    void beginFrame(engine::Input& in);

private:
    enum Index { Gas, Brake, Left, Right, Wheel, Count };
    struct Finger {
        bool wanted = false;  // down from the next frame
        bool down = false;    // the input has it down
        float angle = 0;      // the wheel's finger: where it is round the wheel, and where it goes
        float target = 0;
        engine::Vec2 at{};
    };
    static int indexOf(std::string_view control);
    engine::DrivingControls* shownControls() const;
    const engine::DrivingControls::PadArea* pad(std::string_view control) const;
    engine::Vec2 wheelPoint(float degrees) const;

    engine::Engine& engine_;
    std::array<Finger, Count> fingers_{};
    // How much pedal and steering pad the autopilot asked for and has not yet had.
    float gasOwed_ = 0, brakeOwed_ = 0, steerOwed_ = 0;
};

}  // namespace app::script
