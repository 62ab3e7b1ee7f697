#pragma once
// An advert overlay that hides itself: each time it is enabled, its object goes inactive 0.95 s of
// game time later.
#include "platform/core/behaviour.h"

namespace game {

class DisableAdUi : public engine::Behaviour {
    ENGINE_COMPONENT(DisableAdUi)
public:
    void onEnable() override;
};

}  // namespace game
