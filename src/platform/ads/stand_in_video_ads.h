#pragma once
// The video network's stand-in: placements "video" (its interstitial, the default) and
// "rewardedVideo" become ready after the load latency; a shown placement plays the house advert and
// ends as the shared AdStandInState said at the time of the show. Nothing leaves the machine.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_deliveries.h"
#include "platform/ads/ad_stand_in_state.h"
#include "platform/ads/house_advert_screen.h"
#include "platform/ads/video_ads.h"

namespace engine {

class StandInVideoAds : public VideoAdNetwork {
public:
    static constexpr const char* kDefaultPlacement = "video";
    static constexpr const char* kRewardedPlacement = "rewardedVideo";

    StandInVideoAds(Engine& engine, AdStandInState& state, HouseAdvertScreen& screen);
    AdStandInState& state() { return state_; }

    void SetMetaData(const AdMetaData& record) override;
    void AddListener(VideoAdListener& listener) override;
    void RemoveListener(VideoAdListener& listener) override;
    void Initialize(const std::string& gameId, bool testMode) override;
    bool IsInitialized() const override { return initialized_; }
    bool IsReady() const override { return IsReady(kDefaultPlacement); }
    bool IsReady(const std::string& placementId) const override;
    void Show() override { Show(kDefaultPlacement); }
    void Show(const std::string& placementId) override;
    std::string TestGameId() const override { return "stand-in-test-game"; }

    void onFrameStart() override;

    // What it was asked and handed, for tests.
    const std::vector<AdMetaData>& metaDataHanded() const { return metaData_; }
    int shows() const { return shows_; }
    int initializations() const { return initializations_; }
    const std::string& gameId() const { return gameId_; }
    bool testMode() const { return testMode_; }
    size_t listenerCount() const { return listeners_.size(); }

private:
    void loadPlacement(const std::string& placementId);
    template <class F>
    void tellListeners(F&& f);

    Engine& engine_;
    AdStandInState& state_;
    HouseAdvertScreen& screen_;
    AdDeliveries deliveries_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    std::vector<VideoAdListener*> listeners_;
    std::vector<AdMetaData> metaData_;
    std::map<std::string, bool> ready_;
    bool initialized_ = false;
    std::string gameId_;
    bool testMode_ = false;
    int shows_ = 0;
    int initializations_ = 0;
};

}  // namespace engine
