#pragma once
// Hands a sensor the bus's body collider, which the bus template keeps under its child "Colliders";
// needed when the bus is created at run time and the template cannot point at it.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace engine {
class VehicleController;
}

namespace game {

class SensorConnectorForVehicle : public engine::Behaviour {
    ENGINE_COMPONENT(SensorConnectorForVehicle)
public:
    engine::Ref<engine::VehicleController> vehicle;
    bool OK = false;

    void onUpdate() override;
};

}  // namespace game
