#pragma once
// The parking-sensor switch: shows its on or off look from the stored setting and flips it.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class SensorLock : public engine::Behaviour {
    ENGINE_COMPONENT(SensorLock)
public:
    engine::Ref<engine::GameObject> On;
    engine::Ref<engine::GameObject> Off;

    void onStart() override { Up(); }
    void Up();
    void Switch();
};

}  // namespace game
