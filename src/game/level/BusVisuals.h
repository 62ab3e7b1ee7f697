#pragma once
// Poses the moving parts of a bus model from its vehicle controller each frame: the wheels turn with
// the speed, the front wheels steer by the angle the handling turns the bus with, and the brake lights
// light while the driver brakes. It only reads the controller.
//
// The parts are the model's nodes (see ModelInstance) found by name in the bus's subtree when the bus
// starts: "Wheel" + axle + side ("WheelFL", "WheelMR", "WheelRR"; axle F steers) and every object
// whose name starts with "BrakeLight". A wheel node rests unturned: it spins about its local X and
// steers about its local Y, over the pose it started in.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/type_registry.h"
#include "platform/render/material.h"

namespace engine {
class MeshRenderer;
class VehicleController;
}  // namespace engine

namespace game {

class BusVisuals : public engine::Behaviour {
    ENGINE_COMPONENT(BusVisuals)
public:
    float wheelRadius = 0.5f;  // m; the spin is the distance rolled over this radius
    engine::Material brakeLightOn{"brakelight_on", {1.0f, 0.12f, 0.08f, 1.0f}, ""};

    void onStart() override;
    void onUpdate() override;

    // What the last frame showed.
    float spinDegrees() const { return spin_; }    // 0..360, forward rolling is positive
    float steerDegrees() const { return steer_; }  // positive to the right
    bool brakeLightsOn() const { return lit_; }
    size_t wheelCount() const { return wheels_.size(); }
    size_t brakeLightCount() const { return lights_.size(); }

    // Whether the controls the controller applied in its last step slow the bus: the brake pedal going
    // forward, the gas pedal in reverse (where the pedals swap roles), or the handbrake.
    static bool braking(const engine::VehicleController& vc);
    // fmod(degrees, 360): the same result, without the library call for the usual sum under one turn.
    static float wrapTurn(float degrees);

private:
    struct Wheel {
        engine::Ref<engine::GameObject> obj;
        engine::Quat rest;
        bool steers = false;
    };
    struct Light {
        engine::Ref<engine::MeshRenderer> renderer;
        engine::Material off;
    };
    void collect(engine::GameObject& obj);
    void pose();
    void light(bool on);

    engine::Ref<engine::VehicleController> vc_;
    std::vector<Wheel> wheels_;
    std::vector<Light> lights_;
    float spin_ = 0;
    float steer_ = 0;
    bool lit_ = false;
};

}  // namespace game
