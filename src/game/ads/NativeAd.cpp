#include "game/ads/NativeAd.h"

#include "game/ads/AdCalls.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(NativeAd, "NativeAd", "") { t.field("AdsText", &NativeAd::AdsText); }

void NativeAd::onStart() {
    // The surviving controller comes first in the search: the scene that survives loads is searched
    // before the active one, and a copy about to remove itself is left out.
    _ads = engine().findObjectOfType<AdCalls>();
    AdCalls* ads = _ads.get();
    if (!ads) return;
    ads->RawImg = &gameObject();
    ads->RequestNativeAd();
}

}  // namespace game
