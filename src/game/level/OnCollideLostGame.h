#pragma once
// A deadly obstacle: any collision with it loses the running level.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class OnCollideLostGame : public engine::Behaviour {
    ENGINE_COMPONENT(OnCollideLostGame)
public:
    void onCollisionEnter(const engine::Collision& c) override;
};

}  // namespace game
