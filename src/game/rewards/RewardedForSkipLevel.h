#pragma once
// Handlers for the notifications of a rewarded advert, bound in the scene; e5 resumes the lost level.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class RewardedForSkipLevel : public engine::Behaviour {
    ENGINE_COMPONENT(RewardedForSkipLevel)
public:
    void e1();
    void e2();
    void e3();
    void e4();
    void e5();
    void e6();
    void e7();
};

}  // namespace game
