#pragma once
// A parking sensor: a trigger volume on the bus. While a solid obstacle is inside, it measures the gap
// between the obstacle and the bus's body and sounds the band that the gap falls in.
#include <vector>

#include "game/level/SensorLevel.h"
#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/type_registry.h"

namespace engine {
class Collider;
}

namespace game {

class SensorScript : public engine::Behaviour {
    ENGINE_COMPONENT(SensorScript)
public:
    engine::Ref<engine::Collider> myCol;
    engine::Ref<engine::Collider> carCollider;
    std::vector<SensorLevel> levels;  // tested in order; the first whose rate is above the ratio sounds
    float distance = 2;
    float maxdistance = 1;  // the gap of ratio 1
    engine::Vec3 point{0, 0, 0};
    engine::Vec3 collidePoint{0, 0, 0};
    bool mute = false;
    engine::Ref<engine::Collider> col;  // last obstacle reported inside; kept after it leaves
    bool colliding = false;

    void onStart() override;
    void onUpdate() override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};

}  // namespace game
