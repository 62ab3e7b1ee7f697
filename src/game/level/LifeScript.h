#pragma once
// Puts every collision of the bus through to the level controller, which decides what it costs.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"
#include "platform/vehicle/vehicle_controller.h"

namespace game {

class StartPointScript;

class LifeScript : public engine::Behaviour, public engine::VehicleCollisionListener {
    ENGINE_COMPONENT(LifeScript)
public:
    engine::Ref<StartPointScript> sp;

    void collide();
    // The vehicle controller calls this first thing in its own collision handling, before any force
    // threshold of its own, so that every contact reaches the controller.
    void onVehicleCollision(const engine::Collision&) override { collide(); }
};

}  // namespace game
