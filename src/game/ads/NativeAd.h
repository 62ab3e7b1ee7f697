#pragma once
// An image slot for a native advert: when it first runs it hands itself to the ad controller as the
// slot and asks for one advert; the controller puts the icon in and shows the AdsText caption.
#include "platform/core/behaviour.h"

namespace game {

class AdCalls;

class NativeAd : public engine::Behaviour {
    ENGINE_COMPONENT(NativeAd)
public:
    engine::Ref<AdCalls> _ads;
    engine::Ref<engine::GameObject> AdsText;

    void onStart() override;
};

}  // namespace game
