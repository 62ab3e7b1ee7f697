#pragma once
// The display network's stand-in: serves house adverts for the game itself, with the latencies, fill
// and failures the shared AdStandInState asks for at the time of each call. Nothing leaves the machine.
// Its published test ad units are "stand-in-test/<format>"; every unit is served alike.
#include <memory>

#include "platform/ads/ad_deliveries.h"
#include "platform/ads/ad_stand_in_state.h"
#include "platform/ads/display_ads.h"
#include "platform/ads/house_advert_screen.h"
#include "platform/core/random.h"

namespace engine {

class StandInDisplayAds : public DisplayAdNetwork {
public:
    StandInDisplayAds(Engine& engine, AdStandInState& state, HouseAdvertScreen& screen, uint64_t seed = 1);
    ~StandInDisplayAds() override;
    AdStandInState& state() { return state_; }
    HouseAdvertScreen& screen() { return screen_; }

    void Initialize(std::function<void()> done) override;
    bool Initialized() const override { return initialized_; }
    std::shared_ptr<InterstitialAd> NewInterstitial(const std::string& adUnitId) override;
    std::shared_ptr<RewardedAd> NewRewarded(const std::string& adUnitId) override;
    std::shared_ptr<BannerView> NewBanner(const std::string& adUnitId, AdSize size,
                                          AdPosition position) override;
    std::shared_ptr<NativeAdLoader> NewNativeLoader(const std::string& adUnitId) override;
    DisplayTestAdUnits TestAdUnits() const override;

    void onFrameStart() override;

    // What was asked of it, for tests and benchmarks.
    int loads() const { return loads_; }
    int shows() const { return shows_; }
    int initializations() const { return initializations_; }
    size_t pending() const { return deliveries_.pending(); }

    // For the advert objects: the outcome of a load asked for now (throws AdCallFailed when the state
    // says the call fails), and the time its answer is due.
    enum class LoadAnswer { Fill, NoFill, InvalidUnit };
    LoadAnswer beginLoad(const std::string& adUnitId);
    void beginShow();
    double dueIn(float seconds) const;
    AdDeliveries& deliveries() { return deliveries_; }
    Engine& engine() { return engine_; }

private:
    Engine& engine_;
    AdStandInState& state_;
    HouseAdvertScreen& screen_;
    Random random_;
    AdDeliveries deliveries_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    bool initialized_ = false;
    int loads_ = 0;
    int shows_ = 0;
    int initializations_ = 0;
};

}  // namespace engine
