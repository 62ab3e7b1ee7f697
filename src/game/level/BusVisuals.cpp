#include "game/level/BusVisuals.h"

#include <cmath>
#include <string_view>

#include "platform/core/register.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/vehicle/handling.h"
#include "platform/vehicle/vehicle_controller.h"

namespace game {

ENGINE_REGISTER(BusVisuals, "BusVisuals", "") {
    t.field("wheelRadius", &BusVisuals::wheelRadius);
    t.field("brakeLightOn", &BusVisuals::brakeLightOn);
}

float BusVisuals::wrapTurn(float degrees) {
    // A frame turns a wheel by far less than a turn, so the sum is nearly always within one turn of 0,
    // where fmod would return it unchanged: the library call is kept for the rest (and for NaN).
    if (std::fabs(degrees) < 360.0f) return degrees;
    return std::fmod(degrees, 360.0f);
}

bool BusVisuals::braking(const engine::VehicleController& vc) {
    const engine::DriverControls& c = vc.controls();
    if (c.handbrake) return true;
    return vc.gear() < 0 ? c.throttle > 0 : c.brake > 0;
}

void BusVisuals::onStart() {
    // Once, so that a frame walks no names: the model has built its nodes by now.
    vc_ = gameObject().getComponentInParent<engine::VehicleController>();
    wheels_.clear();
    lights_.clear();
    collect(gameObject());
}

void BusVisuals::collect(engine::GameObject& obj) {
    for (const auto& child : obj.children()) {
        std::string_view name = child->name;
        if (name.size() == 7 && name.starts_with("Wheel") && (name[6] == 'L' || name[6] == 'R') &&
            child->getComponent<engine::MeshFilter>()) {
            wheels_.push_back({child.get(), child->transform().localRotation(), name[5] == 'F'});
        } else if (name.starts_with("BrakeLight")) {
            if (auto* r = child->getComponent<engine::MeshRenderer>()) lights_.push_back({r, r->material()});
        }
        collect(*child);
    }
}

void BusVisuals::onUpdate() {
    engine::VehicleController* vc = vc_.get();
    if (!vc) return;
    const float speed = vc->speed();
    const float steer = vc->steering() * engine::handling::steerAngle(*vc, speed);
    // A standing bus with the wheel held still moves nothing: its transforms stay untouched, so nothing
    // that waits for a change (the shadow map) redraws.
    if (speed != 0 || steer != steer_) {
        if (wheelRadius > 0)
            spin_ = wrapTurn(spin_ + speed * time().deltaTime() / wheelRadius * engine::kRadToDeg);
        if (spin_ < 0) spin_ += 360.0f;
        steer_ = steer;
        pose();
    }
    bool on = braking(*vc);
    if (on != lit_) light(on);
}

void BusVisuals::pose() {
    const engine::Quat spin = engine::Quat::axisAngle({1, 0, 0}, spin_);
    const engine::Quat steered = engine::Quat::axisAngle({0, 1, 0}, steer_) * spin;
    for (const Wheel& w : wheels_)
        if (engine::GameObject* g = w.obj.get())
            g->transform().setLocalRotation(w.rest * (w.steers ? steered : spin));
}

void BusVisuals::light(bool on) {
    lit_ = on;
    for (const Light& l : lights_)
        if (auto* r = l.renderer.get()) r->setMaterial(on ? brakeLightOn : l.off);
}

}  // namespace game
