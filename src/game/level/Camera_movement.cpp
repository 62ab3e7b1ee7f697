/*
 * Splits the orbit over two callbacks: onUpdate places and turns the pivot and adjusts the height,
 * then onLateUpdate derives the camera's pose from them.
 */
#include "game/level/Camera_movement.h"

#include "platform/core/register.h"
#include "platform/input/axes.h"
#include "platform/input/input.h"

namespace game {

ENGINE_REGISTER(Camera_movement, "Camera_movement", "") {
    t.field("player_cam", &Camera_movement::player_cam);
    t.field("center_point", &Camera_movement::center_point);
    t.field("distance", &Camera_movement::distance);
    t.field("max_height", &Camera_movement::max_height);
    t.field("min_height", &Camera_movement::min_height);
    t.field("orbiting_speed", &Camera_movement::orbiting_speed);
    t.field("vertical_speed", &Camera_movement::vertical_speed);
}

void Camera_movement::onUpdate() {
    auto* pivot = center_point.get();
    if (!pivot) return;
    engine::Input& in = engine::Input::of(engine());
    float dt = engine().time().deltaTime();
    // The position is rebuilt from the carrying object each frame; the yaw instead accumulates in
    // the pivot's own transform.
    pivot->transform().setPosition(transform().position() + engine::Vec3{0, 1.57f, 0});
    engine::Vec3 euler = pivot->transform().eulerAngles();
    euler.y += in.getAxis(engine::axes::kMouseX) * dt * orbiting_speed;
    pivot->transform().setEulerAngles(euler);
    // Pointer up lowers the camera.
    height -= in.getAxis(engine::axes::kMouseY) * dt * vertical_speed;
    // height starts at 0, so a min_height above 0 takes hold in the first update.
    if (height < min_height)
        height = min_height;
    else if (height > max_height)
        height = max_height;
}

void Camera_movement::onLateUpdate() {
    auto* cam = player_cam.get();
    auto* pivot = center_point.get();
    if (!cam || !pivot) return;
    engine::Vec3 centre = pivot->transform().position();
    // Goes back along the pivot's forward, then up in world space. With the centre at the origin,
    // forward along +Z, distance 6 and height 2, the camera stands at (0, 2, -6). It must be
    // placed before lookAt, which aims from the current position.
    cam->transform().setPosition(centre - pivot->transform().forward() * distance +
                                 engine::Vec3{0, 1, 0} * height);
    cam->transform().lookAt(centre);
}

}  // namespace game
