/*
 * Copies the state of DrivingControls into a plain struct for the painter, turning each pad's name
 * into an arrow and a kind.
 */
#include "platform/ui/onscreen_controls.h"

#include "platform/input/axes.h"
#include "platform/input/driving_controls.h"

namespace engine {

namespace {
// Screen y grows downwards, so gas points up with -1 and brake down with 1.
Vec2 arrowOf(const std::string& pad) {
    if (pad == axes::kPedalGas) return {0, -1};
    if (pad == axes::kPedalBrake) return {0, 1};
    if (pad == axes::kSteerLeft) return {-1, 0};
    if (pad == axes::kSteerRight) return {1, 0};
    return {0, 0};
}

// A name that is neither pedal counts as Steer, so an unknown pad becomes a plain one without an
// arrow.
OnScreenControls::PadKind kindOf(const std::string& pad) {
    if (pad == axes::kPedalGas) return OnScreenControls::PadKind::Gas;
    if (pad == axes::kPedalBrake) return OnScreenControls::PadKind::Brake;
    return OnScreenControls::PadKind::Steer;
}
}  // namespace

bool onScreenControls(const Engine& engine, OnScreenControls& out) {
    auto* controls = engine.system<DrivingControls>();
    if (!controls || !controls->enabled()) return false;
    // Cleared only after the check above, which lets a caller reuse one struct from frame to
    // frame.
    out.pads.clear();
    for (const DrivingControls::PadArea& p : controls->pads())
        out.pads.push_back({p.x, p.y, p.w, p.h, p.held, arrowOf(p.name), kindOf(p.name)});
    out.wheelShown = controls->wheelShown();
    const DrivingControls::WheelArea& w = controls->wheel();
    out.wheelX = w.cx;
    out.wheelY = w.cy;
    out.wheelRadius = w.radius;
    out.wheelHeld = controls->wheelHeld();
    out.wheelAngle = controls->wheelAngle();
    return true;
}

}  // namespace engine
