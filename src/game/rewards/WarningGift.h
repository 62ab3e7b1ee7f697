#pragma once
// A one-time gold gift, guarded by the same stored flag as the rating gift of the menu.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class WarningGift : public engine::Behaviour {
    ENGINE_COMPONENT(WarningGift)
public:
    int GiftPrice = 0;

    void Gift();
};

}  // namespace game
