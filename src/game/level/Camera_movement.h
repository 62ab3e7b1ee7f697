#pragma once
// An orbit camera: pointer movement turns a pivot above the carrying object and raises or lowers the
// camera, which looks at the pivot from behind.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class Camera_movement : public engine::Behaviour {
    ENGINE_COMPONENT(Camera_movement)
public:
    engine::Ref<engine::GameObject> player_cam;
    engine::Ref<engine::GameObject> center_point;
    float distance = 0;
    float max_height = 0;
    float min_height = 0;
    float orbiting_speed = 0;  // degrees of yaw per unit of "Mouse X" per second
    float vertical_speed = 0;  // height per unit of "Mouse Y" per second

    void onUpdate() override;
    void onLateUpdate() override;

private:
    float height = 0;
};

}  // namespace game
