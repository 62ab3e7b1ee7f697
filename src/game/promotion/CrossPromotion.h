#pragma once
// Shows a promotion object on request (a button or a scene event).
#include <vector>

#include "platform/core/behaviour.h"

namespace game {

class CrossPromotion : public engine::Behaviour {
    ENGINE_COMPONENT(CrossPromotion)
public:
    std::vector<engine::Ref<engine::GameObject>> AdsArray;
    // Always the first of AdsArray.
    void CallCrossPromoAd();
};

}  // namespace game
