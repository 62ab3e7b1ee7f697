/*
 * Activates the first object of AdsArray on request; further elements are not used here, and an
 * empty list or empty first slot just logs a warning.
 */
#include "game/promotion/CrossPromotion.h"

#include "platform/core/log.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(CrossPromotion, "CrossPromotion", "") {
    t.field("AdsArray", &CrossPromotion::AdsArray);
    t.method("CallCrossPromoAd", &CrossPromotion::CallCrossPromoAd);
}

void CrossPromotion::CallCrossPromoAd() {
    if (AdsArray.empty() || !AdsArray.front()) {
        engine::log::warn("CrossPromotion: no promotion object to show");
        return;
    }
    AdsArray.front()->setActive(true);
}

}  // namespace game
