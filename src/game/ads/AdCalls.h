#pragma once
// The one advert controller of the game: it outlives scene loads, drives the display network (banners,
// interstitials, rewarded and native adverts) and the video network, chooses per device which is
// tried first, pays the reward of a watched rewarded advert and announces it through
// OnRewardCompleted. Every other part asks for adverts through AdCalls::instance.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ads/display_ads.h"
#include "platform/ads/video_ads.h"
#include "platform/core/behaviour.h"
#include "platform/core/signal.h"

namespace game {

enum class AdSizes : int32_t { Banner = 0, SmartBanner = 1 };

class AdCalls : public engine::Behaviour, public engine::VideoAdListener {
    ENGINE_COMPONENT(AdCalls)
public:
    // The one live controller; reads as absent before it first ran and after it is gone.
    static engine::Ref<AdCalls> instance;
    // Raised after every reward payment with the reward kind. Connect with the listening component as
    // the owner: OnRewardCompleted.connect(*this, fn); disconnect(*this) when it stops listening.
    static engine::Signal<std::string> OnRewardCompleted;

    // Pending reward kind: set by RewardVideo, read by RewardUser, never cleared.
    std::string reward;
    std::shared_ptr<engine::InterstitialAd> interstitial;
    std::shared_ptr<engine::BannerView> bannerView1;
    std::shared_ptr<engine::BannerView> bannerView2;
    std::shared_ptr<engine::RewardedAd> rewardedAd;
    bool nativeAdLoaded = false;
    std::shared_ptr<engine::NativeAdvert> nativeAd;
    engine::Ref<engine::GameObject> RawImg;

    // Settings, from the scene.
    std::string VideoIdAndroid;
    std::string myPlacementId = "rewardedVideo";
    std::string Display_Interstitial_Android;
    std::string Display_Banner_Android1;
    std::string Display_Banner_Android2;
    std::string Display_Rewarded_Android;
    std::string Display_Native_Android;
    AdSizes _bannerType{};
    engine::AdPosition _bannerPosition1{};
    engine::AdPosition _bannerPosition2{};
    bool TestAds = false;
    bool TwoBanners = false;
    bool CheckCrossPromo = false;

    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

    // Interstitials.
    void Display_Video();
    void Video_Display();
    void VideoInterstitial();
    void CallDisplay();
    // A rewarded advert paying `_reward` once watched.
    void RewardVideo(const std::string& _reward);
    void RewardUser();
    void RemoveBanner();
    void RequestNativeAd();

    void RequestInterstitial();
    void CreateAndLoadRewardedAd();
    void RequestBanner1();
    void RequestBanner2();

    // Device classes, computed again at every call and reported to analytics each time.
    static bool IsValidSDK();
    static bool IsValidDevice();

    // Display network notifications.
    void HandleOnAdFailedToLoad(const engine::AdError& error);
    void HandleOnAdClosed();
    void HandleRewardedAdFailedToLoad(const engine::AdError& error);
    void HandleUserEarnedReward();
    void HandleRewardedAdClosed();
    void HandleNativeAdLoaded(std::shared_ptr<engine::NativeAdvert> ad);

    // Video network notifications.
    void OnVideoAdsReady(const std::string& placementId) override;
    void OnVideoAdsDidStart(const std::string& placementId) override;
    void OnVideoAdsDidError(const std::string& message) override;
    void OnVideoAdsDidFinish(const std::string& placementId, engine::ShowResult result) override;

private:
    engine::DisplayAdNetwork* display() const;
    engine::VideoAdNetwork* video() const;
    bool displayReady() const;
    bool videoReady() const;
    void showDisplay();
    void showVideo();
    // The loaded interstitial shown, or a new one asked for.
    void showOrRequestDisplay();
    void requestBanner(std::shared_ptr<engine::BannerView>& view, const std::string& unit,
                       engine::AdPosition position);
    bool listening_ = false;
    std::shared_ptr<engine::NativeAdLoader> nativeLoader_;
};

}  // namespace game
