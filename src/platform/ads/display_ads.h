#pragma once
// The display-advert network (banners, interstitials, rewarded and native adverts), shaped like the
// phone SDKs such networks ship: the game makes an advert object for an ad unit, registers handlers on
// it and loads it; the handlers are called later on the main thread, at the start of a frame, never
// inside the call that asked. A real SDK's binding replaces the stand-in behind this interface.
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/ad_types.h"
#include "platform/core/engine.h"
#include "platform/core/image_data.h"

namespace engine {

class GameObject;

// An interstitial: one full-screen advert, shown once.
class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;

    std::function<void()> OnAdLoaded;
    std::function<void(const AdError&)> OnAdFailedToLoad;
    std::function<void()> OnAdOpening;
    std::function<void()> OnAdClosed;
};

// A rewarded advert: full-screen; watched to the end it earns its reward (before it closes).
class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    std::function<void()> OnAdLoaded;
    std::function<void(const AdError&)> OnAdFailedToLoad;
    std::function<void()> OnAdOpening;
    std::function<void()> OnUserEarnedReward;
    std::function<void()> OnAdClosed;
};

// A banner: shown at its position as soon as it has loaded, until destroyed.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Destroy() = 0;
    virtual bool IsShowing() const = 0;

    std::function<void()> OnAdLoaded;
    std::function<void(const AdError&)> OnAdFailedToLoad;
};

// A native advert: its parts, for the game to lay out itself.
class NativeAdvert {
public:
    virtual ~NativeAdvert() = default;
    virtual std::shared_ptr<ImageData> GetIconTexture() const = 0;
    virtual std::string GetHeadlineText() const = 0;
    // The object that shows the icon, so that the network counts impressions and clicks on it.
    virtual void RegisterIconImageGameObject(GameObject& slot) = 0;
};

class NativeAdLoader {
public:
    virtual ~NativeAdLoader() = default;
    virtual void LoadAd(const AdRequest& request) = 0;

    std::function<void(std::shared_ptr<NativeAdvert>)> OnNativeAdLoaded;
    std::function<void(const AdError&)> OnAdFailedToLoad;
};

// The ad-unit identifiers a network publishes for tests, one per format: they always serve test adverts.
struct DisplayTestAdUnits {
    std::string interstitial;
    std::string banner;
    std::string native;
    std::string rewarded;
};

class DisplayAdNetwork : public EngineSystem {
public:
    // `done` is called once the network is ready to serve.
    virtual void Initialize(std::function<void()> done) = 0;
    virtual bool Initialized() const = 0;
    // The caller owns the advert objects; a destroyed one hears nothing more.
    virtual std::shared_ptr<InterstitialAd> NewInterstitial(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<RewardedAd> NewRewarded(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<BannerView> NewBanner(const std::string& adUnitId, AdSize size,
                                                  AdPosition position) = 0;
    virtual std::shared_ptr<NativeAdLoader> NewNativeLoader(const std::string& adUnitId) = 0;
    virtual DisplayTestAdUnits TestAdUnits() const = 0;
};

}  // namespace engine
