/*
 * Polls each frame until the sensor on the same object has a body collider, then latches OK and
 * does no more work.
 */
#include "game/level/SensorConnectorForVehicle.h"

#include "game/level/SensorScript.h"
#include "platform/core/register.h"
#include "platform/physics/collider.h"
#include "platform/vehicle/vehicle_controller.h"

namespace game {

ENGINE_REGISTER(SensorConnectorForVehicle, "SensorConnectorForVehicle", "") {
    t.field("vehicle", &SensorConnectorForVehicle::vehicle);
    t.field("OK", &SensorConnectorForVehicle::OK);
}

void SensorConnectorForVehicle::onUpdate() {
    if (OK) return;
    auto* sensor = gameObject().getComponent<SensorScript>();
    if (!sensor) return;
    if (auto* vc = vehicle.get())
        if (auto* colliders = vc->gameObject().findChild("Colliders"))
            if (auto* body = colliders->getComponentInChildren<engine::Collider>(true))
                sensor->carCollider = body;
    // A collider the sensor already had counts too, so OK can be set without a vehicle.
    if (sensor->carCollider) OK = true;
}

}  // namespace game
