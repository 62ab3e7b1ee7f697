#pragma once
// The lose screen's continue button, paid with pearls.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class LevelResumer : public engine::Behaviour {
    ENGINE_COMPONENT(LevelResumer)
public:
    engine::Ref<engine::GameObject> nomoney;
    int Pearl = 1;

    void Click();
};

}  // namespace game
