#pragma once
// The offer of every free-roam map at once, for gold.
#include "platform/core/behaviour.h"

namespace game {

class FunMapSeller : public engine::Behaviour {
    ENGINE_COMPONENT(FunMapSeller)
public:
    engine::Ref<engine::GameObject> nomoney;
    int price = 0;

    void Buy();
};

}  // namespace game
