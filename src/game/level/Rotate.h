#pragma once
// A turntable for display objects: 100 degrees of yaw per second; pitch and roll stay as they began.
#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/type_registry.h"

namespace game {

class Rotate : public engine::Behaviour {
    ENGINE_COMPONENT(Rotate)
public:
    engine::Vec3 angle{0, 0, 0};  // Euler angles in degrees; the yaw keeps growing, unwrapped

    void onStart() override;
    void onUpdate() override;
};

}  // namespace game
