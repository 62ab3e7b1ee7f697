#pragma once
// Handlers for the notifications of a rewarded advert, bound in the scene; e5 pays gold and pearls.
#include "game/garage/Marketing.h"
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class RewardedForRealParking : public engine::Behaviour {
    ENGINE_COMPONENT(RewardedForRealParking)
public:
    int reward = 0;                 // gold, before the gold rate
    int rewardPearl = 0;            // pearls, before the pearl rate
    engine::Ref<Marketing> market;  // the garage whose balance display is refreshed after a payment

    void e1();
    void e2();
    void e3();
    void e4();
    void e5();
    void e6();
    void e7();
};

}  // namespace game
