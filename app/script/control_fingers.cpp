/*
 * Plays touches on the driving controls by keeping what is wanted apart from what the input has
 * been told. press, release and drive only record a wish in the control's Finger; beginFrame, run
 * at each frame's start, compares it with the finger's state and sends the touch down, move or up.
 * settled looks at the fingers, while held and letGo ask the controls themselves, so a script can
 * tell a touch that was sent from one that took effect.
 */
#include "script/control_fingers.h"

#include <algorithm>
#include <cmath>

#include "platform/input/axes.h"

namespace app::script {

namespace {
// The order must match the Index enum: a position found here picks the entry in fingers_ and is
// compared with Wheel.
constexpr std::array<std::string_view, 5> kNames{engine::axes::kPedalGas, engine::axes::kPedalBrake,
                                                 engine::axes::kSteerLeft, engine::axes::kSteerRight,
                                                 engine::axes::kSteeringWheel};
// Touch ids of their own, clear of any a device would report.
constexpr int64_t kFirstFingerId = 9100;
// The controls sum the wheel's turn from frame to frame: steps under half a turn keep its sense.
constexpr float kWheelStepDegrees = 40;
// Where round the wheel's centre the finger holds it, as a share of its radius: on the rim, well
// away from the middle where the controls take no angle.
constexpr float kGrip = 0.7f;
}  // namespace

bool ControlFingers::isControl(std::string_view name) { return indexOf(name) >= 0; }

int ControlFingers::indexOf(std::string_view control) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == control) return int(i);
    return -1;
}

engine::DrivingControls* ControlFingers::shownControls() const {
    auto* c = engine_.system<engine::DrivingControls>();
    return c && c->enabled() ? c : nullptr;
}

// The result points into the controls' own list, so it is looked up afresh for each use rather
// than kept.
const engine::DrivingControls::PadArea* ControlFingers::pad(std::string_view control) const {
    auto* c = shownControls();
    if (!c) return nullptr;
    for (const auto& p : c->pads())
        if (p.name == control) return &p;
    return nullptr;
}

engine::Vec2 ControlFingers::wheelPoint(float degrees) const {
    auto* c = shownControls();
    if (!c) return {};
    engine::Vec2 size = c->screenSize();
    const auto& w = c->wheel();
    // The radius is a share of the screen height on both axes, which keeps the circle round on a
    // wide screen. Zero degrees is the top and 90 the right-hand side.
    float r = w.radius * size.y * kGrip, a = degrees * engine::kDegToRad;
    return {w.cx * size.x + r * std::sin(a), w.cy * size.y - r * std::cos(a)};
}

std::string ControlFingers::press(const std::string& control, float degrees) {
    int i = indexOf(control);
    if (i < 0) return "no on-screen control is called " + control;
    auto* c = shownControls();
    if (!c) return "the on-screen controls are not shown (no level is being played)";
    Finger& f = fingers_[size_t(i)];
    if (i == Wheel) {
        if (!c->wheelShown()) return "the steering wheel is not shown in this steering mode";
        f.target = std::clamp(degrees, -kMaxWheelDegrees, kMaxWheelDegrees);
        // A new hold starts at the top of the wheel. While the finger is already wanted its angle
        // stays, so another press carries on from where it is.
        if (!f.wanted) f.angle = 0;
    } else {
        const auto* p = pad(control);
        if (!p) return control + " is not shown in this steering mode";
        engine::Vec2 size = c->screenSize();
        f.at = {(p->x + p->w * 0.5f) * size.x, (p->y + p->h * 0.5f) * size.y};
    }
    f.wanted = true;
    return "";
}

void ControlFingers::release(const std::string& control) {
    int i = indexOf(control);
    if (i >= 0) fingers_[size_t(i)].wanted = false;
}

void ControlFingers::releaseAll() {
    for (auto& f : fingers_) f.wanted = false;
    gasOwed_ = brakeOwed_ = steerOwed_ = 0;
}

bool ControlFingers::settled() const {
    // Pads leave both angles at 0, so for them only the down state matters.
    for (const auto& f : fingers_)
        if (f.wanted != f.down || (f.down && f.angle != f.target)) return false;
    return true;
}

std::string ControlFingers::held(const std::string& control, float degrees) const {
    auto* c = shownControls();
    if (!c) return "the on-screen controls are not shown";
    if (indexOf(control) == Wheel) {
        if (!c->wheelHeld()) return "the steering wheel is not held";
        if (std::fabs(c->wheelAngle() - degrees) > 0.5f)
            return "the steering wheel stands at " + std::to_string(c->wheelAngle()) + " degrees";
        return "";
    }
    const auto* p = pad(control);
    if (!p) return control + " is not shown";
    return p->held ? "" : control + " is not held";
}

std::string ControlFingers::letGo(const std::string& control) const {
    auto* c = shownControls();
    if (!c) return "";
    if (indexOf(control) == Wheel) {
        if (c->wheelHeld()) return "the steering wheel is still held";
        // Letting go of the wheel takes two things: no finger on it and an angle back at exactly
        // zero.
        return c->wheelAngle() == 0 ? "" : "the steering wheel did not spring back";
    }
    const auto* p = pad(control);
    return p && p->held ? control + " is still held" : "";
}

bool ControlFingers::drive(float throttle, float steer) {
    auto* c = shownControls();
    if (!c) {
        releaseAll();
        return true;
    }
    // Sigma-delta: each frame the pedal is pressed when at least half a frame of it is owed, so that
    // over a second the pedal is down for the share of frames the throttle asked.
    auto pulse = [](float& owed, float want) {
        // At a throttle of 0.25 the debt goes 0.25, 0.5 (pressed, leaving -0.5), -0.25, 0, 0.25,
        // 0.5 (pressed): one frame in four. What remains is below 0.5, so a pedal no longer asked
        // for is not pressed by old debt.
        owed += std::clamp(want, 0.0f, 1.0f);
        bool on = owed >= 0.5f;
        if (on) owed -= 1.0f;
        return on;
    };
    auto set = [&](Index i, bool on) {
        if (on)
            press(std::string(kNames[size_t(i)]));
        else
            fingers_[size_t(i)].wanted = false;
    };
    set(Gas, pulse(gasOwed_, throttle));
    set(Brake, pulse(brakeOwed_, -throttle));
    if (c->wheelShown()) {
        press(std::string(engine::axes::kSteeringWheel), steer * kMaxWheelDegrees);
        return true;
    }
    if (pad(engine::axes::kSteerLeft) && pad(engine::axes::kSteerRight)) {
        // Both pads share one debt, and the sign of the steering picks the side that gets the
        // press.
        bool on = pulse(steerOwed_, std::fabs(steer));
        set(Left, on && steer < 0);
        set(Right, on && steer > 0);
        return true;
    }
    // The pedals have been set by now; false hands just the steering back to the caller.
    return false;
}

void ControlFingers::beginFrame(engine::Input& in) {
    for (size_t i = 0; i < fingers_.size(); ++i) {
        Finger& f = fingers_[i];
        int64_t id = kFirstFingerId + int64_t(i);
        // Moves come before new touches, so a finger lands first and starts turning a frame later.
        // A target of 100 degrees runs 0, 40, 80, 100 over four frames.
        if (i == Wheel && f.down && f.wanted && f.angle != f.target) {
            f.angle += std::clamp(f.target - f.angle, -kWheelStepDegrees, kWheelStepDegrees);
            in.touchMove(id, wheelPoint(f.angle));
        }
        if (f.wanted && !f.down) {
            if (i == Wheel) f.at = wheelPoint(f.angle);
            in.touchDown(id, f.at);
            f.down = true;
        } else if (!f.wanted && f.down) {
            in.touchUp(id, i == Wheel ? wheelPoint(f.angle) : f.at);
            f.down = false;
            f.angle = 0;
        }
    }
}

}  // namespace app::script
