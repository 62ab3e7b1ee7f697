// The ad controller over the two stand-in networks: device classes, reward kinds, which network is
// tried first, failures, and the house advert that holds the game while it is up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/ads/AdCalls.h"
#include "game/data/Database.h"
#include "game_fixture.h"
#include "platform/ads/house_advert_screen.h"
#include "platform/ads/stand_in_display_ads.h"
#include "platform/ads/stand_in_video_ads.h"
#include "platform/analytics/analytics.h"
#include "platform/core/register.h"

namespace {

using game::AdCalls;
using State = engine::AdStandInState;

// A component that listens to the reward announcement while it exists.
class RewardListener : public engine::Component {
    ENGINE_COMPONENT(RewardListener)
public:
    std::vector<std::string> heard;
    void onCreate() override {
        AdCalls::OnRewardCompleted.connect(*this, [this](const std::string& k) { heard.push_back(k); });
    }
};
ENGINE_REGISTER(RewardListener, "AdsTestRewardListener", "") {}

class AdsTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        analytics = &eng->provide<engine::Analytics>(std::make_unique<engine::RecordingAnalytics>());
        state = &eng->service<State>();
    }
    void device(const std::string& os, int memoryMB) {
        engine::SystemInfo info;
        info.operatingSystem = os;
        info.memoryMB = memoryMB;
        eng->service<engine::FixedSystemInfo>().set(info);
    }
    AdCalls* makeController(const std::string& name = "AdCalls") {
        auto* ads = eng->createObject(name)->addComponent<AdCalls>();
        ads->VideoIdAndroid = "game-id";
        ads->Display_Interstitial_Android = "inter";
        ads->Display_Banner_Android1 = "banner1";
        ads->Display_Banner_Android2 = "banner2";
        ads->Display_Rewarded_Android = "rewarded";
        ads->Display_Native_Android = "native";
        return ads;
    }
    // Frames of unscaled time.
    void run(float seconds) { eng->runFor(seconds, 1.0f / 60.0f); }
    int gold() { return game::Database::Instance().Gold(); }
    int pearl() { return game::Database::Instance().Pearl(); }
    bool reported(const std::string& name) const {
        for (auto& e : analytics->events())
            if (e.name == name) return true;
        return false;
    }
    engine::StandInDisplayAds& display() { return eng->service<engine::StandInDisplayAds>(); }
    engine::StandInVideoAds& video() { return eng->service<engine::StandInVideoAds>(); }
    engine::HouseAdvertScreen& screen() { return eng->service<engine::HouseAdvertScreen>(); }

    engine::RecordingAnalytics* analytics = nullptr;
    State* state = nullptr;
};

TEST_F(AdsTest, AWatchedRewardedAdvertPaysItsKindOnceAndAnnouncesIt) {
    AdCalls* ads = makeController();
    auto* listener = eng->createObject("Listener")->addComponent<RewardListener>();
    run(2.0f);  // initialised, adverts loaded
    ASSERT_EQ(AdCalls::instance.get(), ads);
    ASSERT_TRUE(ads->rewardedAd && ads->rewardedAd->IsLoaded());
    int gold0 = gold(), pearl0 = pearl();

    ads->RewardVideo("Gold");
    // Nothing inside the call: the advert comes up and holds the game.
    EXPECT_EQ(gold(), gold0);
    eng->frame(1.0f / 60.0f);
    EXPECT_TRUE(screen().showing());
    EXPECT_TRUE(eng->gameHeld());
    run(state->rewardedCountdown - 1.0f);
    EXPECT_EQ(gold(), gold0) << "paid before the advert was watched to the end";
    run(2.0f);
    EXPECT_FALSE(screen().showing());
    EXPECT_FALSE(eng->gameHeld());
    EXPECT_EQ(gold(), gold0 + 2000);
    EXPECT_EQ(pearl(), pearl0 + 10);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"Gold"}));
    // The closed advert is replaced.
    run(1.0f);
    EXPECT_TRUE(ads->rewardedAd->IsLoaded());
}

}  // namespace
