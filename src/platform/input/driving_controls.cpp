#include "platform/input/driving_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/input/axes.h"
#include "platform/input/input.h"
#include "platform/input/mobile_input.h"

namespace engine {

namespace {
// The pointer stands in for a finger when no finger is down (desktop, headless scripts).
constexpr int64_t kPointerContact = -1;
// Within this share of the radius the finger is too close to the centre to give a steady angle.
constexpr float kDeadCentre = 0.15f;
}  // namespace

DrivingControls::DrivingControls(Engine& engine, Vec2 screenSize) : engine_(engine), screenSize_(screenSize) {
    // The input state must exist first, so that its frame start runs before this one.
    Input::of(engine_);
}

DrivingControls::~DrivingControls() { engine_.removeSystem(this); }

void DrivingControls::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (!on) {
        for (auto& p : pads_) p.held = false;
        wheelHeld_ = false;
        wheelAngle_ = 0;
        seen_.clear();
        clearAxes();
    }
}

void DrivingControls::onFrameStart() { update(); }

void DrivingControls::layout(int mode) {
    mode_ = mode;
    pads_.clear();
    // The steering pads end left of the advert banner's strip as the brake starts right of it.
    if (mode == 0) {
        pads_.push_back({std::string(axes::kSteerLeft), 0.02f, 0.68f, 0.10f, 0.28f});
        pads_.push_back({std::string(axes::kSteerRight), 0.135f, 0.68f, 0.10f, 0.28f});
    }
    // The pedals sit under the right thumb in every mode; gas is the taller one, at the edge. The brake
    // starts right of the advert banner's strip (the middle half of the bottom edge).
    pads_.push_back({std::string(axes::kPedalBrake), 0.755f, 0.68f, 0.095f, 0.28f});
    pads_.push_back({std::string(axes::kPedalGas), 0.86f, 0.60f, 0.12f, 0.36f});
    wheelHeld_ = false;
    wheelAngle_ = 0;
}

std::vector<DrivingControls::Contact> DrivingControls::contacts() const {
    const Input& in = Input::of(engine_);
    std::vector<Contact> out;
    for (auto& t : in.touches())
        if (t.phase != TouchPhase::Ended) out.push_back({t.id, t.position, t.startPosition});
    // With fingers down the pointer is only the first finger again.
    if (out.empty() && in.pointerHeld())
        out.push_back({kPointerContact, in.pointerPosition(), in.pointerPressPosition()});
    return out;
}

bool DrivingControls::inPad(const PadArea& p, Vec2 px) const {
    if (screenSize_.x <= 0 || screenSize_.y <= 0) return false;
    float fx = px.x / screenSize_.x, fy = px.y / screenSize_.y;
    return fx >= p.x && fx <= p.x + p.w && fy >= p.y && fy <= p.y + p.h;
}

bool DrivingControls::inWheel(Vec2 px) const {
    Vec2 d = px - Vec2{wheel_.cx * screenSize_.x, wheel_.cy * screenSize_.y};
    return d.length() <= wheel_.radius * screenSize_.y;
}

bool DrivingControls::angleAround(Vec2 px, float& degrees) const {
    Vec2 d = px - Vec2{wheel_.cx * screenSize_.x, wheel_.cy * screenSize_.y};
    if (d.length() < kDeadCentre * wheel_.radius * screenSize_.y) return false;
    // Screen y points down, so atan2(x, -y) runs clockwise from the top of the wheel.
    degrees = std::atan2(d.x, -d.y) * kRadToDeg;
    return true;
}

void DrivingControls::steerWheel(const std::vector<Contact>& cs) {
    if (wheelHeld_) {
        auto it =
            std::find_if(cs.begin(), cs.end(), [this](const Contact& c) { return c.id == wheelFinger_; });
        if (it == cs.end()) {
            wheelHeld_ = false;
            wheelAngle_ = 0;  // a wheel let go of springs straight back
        } else {
            float a;
            if (angleAround(it->pos, a)) {
                // Summed step by step so that the wheel can turn past half a circle without jumping.
                wheelAngle_ =
                    std::clamp(wheelAngle_ + deltaAngle(lastAngle_, a), -kFullLockDegrees, kFullLockDegrees);
                lastAngle_ = a;
            }
        }
        return;
    }
    for (auto& c : cs) {
        // Only a finger put down on the wheel takes hold of it; one sliding in from elsewhere does not.
        bool isNew = std::find(seen_.begin(), seen_.end(), c.id) == seen_.end();
        if (!isNew || !inWheel(c.start)) continue;
        wheelHeld_ = true;
        wheelFinger_ = c.id;
        wheelAngle_ = 0;
        // Taken from the centre, the wheel is held at its top: a push to the right turns it right.
        float a0 = 0;
        angleAround(c.start, a0);
        lastAngle_ = a0;
        steerWheel(cs);
        return;
    }
}

void DrivingControls::clearAxes() {
    Input& in = Input::of(engine_);
    for (std::string_view axis :
         {axes::kSteerLeft, axes::kSteerRight, axes::kPedalBrake, axes::kPedalGas, axes::kSteeringWheel})
        in.setAxis(axis, 0.0f);
}

void DrivingControls::update() {
    if (!enabled_) return;
    int mode = MobileInput::mode();
    if (mode != mode_) {
        layout(mode);
        clearAxes();
    }
    std::vector<Contact> cs = contacts();

    if (mode_ == 2) steerWheel(cs);
    for (auto& p : pads_) {
        p.held = std::any_of(cs.begin(), cs.end(), [&](const Contact& c) {
            return !(wheelHeld_ && c.id == wheelFinger_) && inPad(p, c.pos);
        });
    }
    seen_.clear();
    for (auto& c : cs) seen_.push_back(c.id);

    Input& in = Input::of(engine_);
    for (auto& p : pads_) in.setAxis(p.name, p.held ? 1.0f : 0.0f);
    if (mode_ == 2) in.setAxis(axes::kSteeringWheel, wheelAngle_ / kFullLockDegrees);
}

}  // namespace engine
