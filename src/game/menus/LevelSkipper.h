#pragma once
// The lose screen's skip button, paid with pearls: the level counts as won, without gold.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class LevelSkipper : public engine::Behaviour {
    ENGINE_COMPONENT(LevelSkipper)
public:
    engine::Ref<engine::GameObject> nomoney;
    int Pearl = 8;

    void Click();
};

}  // namespace game
