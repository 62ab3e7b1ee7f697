#pragma once
// The on-screen driving controls of a phone: pedals, steering pads and a steering wheel, turned from
// touches (or the held mouse) into the axes the vehicle reads for the current MobileInput::mode():
//   0  pads "SteerLeft", "SteerRight", "PedalBrake", "PedalGas"        -> axes of those names, 0 or 1
//   1  the two pedals; "Tilt" comes from the accelerometer (see SdlInputBackend)
//   2  the two pedals and a wheel dragged round its centre             -> "SteeringWheel", -1..1
// It only reads the pointer and touches and never changes them, so a press elsewhere still reaches the
// interface's buttons. Register it after the window's event system, so that it sees this frame's events.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class DrivingControls : public EngineSystem {
public:
    // A rectangle in fractions of the screen (origin top-left, y down); held while a finger is on it.
    struct PadArea {
        std::string name;
        float x, y, w, h;
        bool held = false;
    };
    // Centre in fractions of the screen; the radius in fractions of the screen height, so it stays round.
    struct WheelArea {
        float cx, cy, radius;
    };

    // Turning the wheel this far either way gives full lock.
    static constexpr float kFullLockDegrees = 135.0f;

    // Not registered by itself: call engine.addSystem(&controls). It removes itself when destroyed.
    explicit DrivingControls(Engine& engine, Vec2 screenSize = {1280, 720});
    ~DrivingControls() override;
    DrivingControls(const DrivingControls&) = delete;
    DrivingControls& operator=(const DrivingControls&) = delete;

    void setScreenSize(Vec2 size) { screenSize_ = size; }
    Vec2 screenSize() const { return screenSize_; }

    // Off (menus, a level's end) the controls write 0 to their axes once and then leave them alone.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

    void onFrameStart() override;
    // The work of one frame; onFrameStart calls it.
    void update();

    // The pads of the current mode, for drawing.
    const std::vector<PadArea>& pads() const { return pads_; }
    int mode() const { return mode_; }
    // Mode 2's wheel: where it is, whether a finger holds it, and its angle in degrees (clockwise > 0).
    bool wheelShown() const { return mode_ == 2; }
    const WheelArea& wheel() const { return wheel_; }
    bool wheelHeld() const { return wheelHeld_; }
    float wheelAngle() const { return wheelAngle_; }

private:
    struct Contact {
        int64_t id;
        Vec2 pos, start;  // screen pixels
    };
    void layout(int mode);
    std::vector<Contact> contacts() const;
    bool inPad(const PadArea& p, Vec2 px) const;
    bool inWheel(Vec2 px) const;
    // Angle of a screen point round the wheel's centre, degrees clockwise from straight up; false in the
    // middle, where the angle would jump about.
    bool angleAround(Vec2 px, float& degrees) const;
    void steerWheel(const std::vector<Contact>& cs);
    void clearAxes();

    Engine& engine_;
    Vec2 screenSize_;
    bool enabled_ = true;
    int mode_ = -1;
    std::vector<PadArea> pads_;
    WheelArea wheel_{0.16f, 0.70f, 0.25f};
    bool wheelHeld_ = false;
    int64_t wheelFinger_ = 0;
    float lastAngle_ = 0;
    float wheelAngle_ = 0;
    std::vector<int64_t> seen_;  // contacts of the last frame
};

}  // namespace engine
