#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/register.h"
#include "platform/vehicle/vehicle_controller.h"

namespace engine {

ENGINE_REGISTER(FollowCamera, "FollowCamera", "") {
    t.field("target", &FollowCamera::target);
    t.field("distance", &FollowCamera::distance);
    t.field("height", &FollowCamera::height);
    t.field("lookHeight", &FollowCamera::lookHeight);
    t.field("followSharpness", &FollowCamera::followSharpness);
}

namespace {
constexpr Vec3 kUp{0, 1, 0};

// Behind the target along its heading in the ground plane, so a bus on a slope does not tip the view.
Vec3 placeBehind(const Transform& target, Vec3 targetAt, float distance, float height) {
    Vec3 f = target.forward();
    f.y = 0;
    f = f.normalized();
    return targetAt - f * distance + kUp * height;
}
}  // namespace

void FollowCamera::onLateUpdate() {
    VehicleController* vc = target.get();
    if (!vc) return;
    const Transform& t = vc->transform();
    // Read once: moving the camera does not move what it follows.
    const Vec3 targetAt = t.position();
    Vec3 goal = placeBehind(t, targetAt, distance, height);
    Vec3 at = transform().position();
    // Exponential approach: the same trail whatever the frame rate, and unscaled time keeps the view
    // settling while the game is paused. No sharpness means no smoothing.
    float k =
        followSharpness > 0 ? 1.0f - std::exp(-followSharpness * engine().time().unscaledDeltaTime()) : 1.0f;
    transform().setPosition(at + (goal - at) * k);
    transform().lookAt(targetAt + kUp * lookHeight);
}

void FollowCamera::snap() {
    VehicleController* vc = target.get();
    if (!vc) return;
    const Transform& t = vc->transform();
    const Vec3 targetAt = t.position();
    transform().setPosition(placeBehind(t, targetAt, distance, height));
    transform().lookAt(targetAt + kUp * lookHeight);
}

}  // namespace engine
