#pragma once
// Shows its children with a given chance, drawn again each time it is enabled.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class ShowChance : public engine::Behaviour {
    ENGINE_COMPONENT(ShowChance)
public:
    float chancePercent = 50;

    void onEnable() override;
};

}  // namespace game
