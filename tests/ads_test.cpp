// The ad controller over the two stand-in networks: device classes, reward kinds, which network is
// tried first, failures, and the house advert that holds the game while it is up.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/ads/AdCalls.h"
#include "game/ads/ApplicationKit.h"
#include "game/ads/DisableAdUi.h"
#include "game/ads/NativeAd.h"
#include "game/data/Database.h"
#include "game/flow/LevelLoader.h"
#include "game/level/StartPointScript.h"
#include "game_fixture.h"
#include "platform/ads/house_advert_screen.h"
#include "platform/ads/stand_in_display_ads.h"
#include "platform/ads/stand_in_video_ads.h"
#include "platform/analytics/analytics.h"
#include "platform/analytics/file_analytics.h"
#include "platform/core/register.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/ui_system.h"

namespace {

using game::AdCalls;
using State = engine::AdStandInState;

// A component that listens to the reward announcement while it exists.
class RewardListener : public engine::Component {
    ENGINE_COMPONENT(RewardListener)
public:
    // Kinds in the order they were announced, duplicates included. Comparing this with a
    // one-element list therefore proves both the kind and that it was announced exactly once.
    std::vector<std::string> heard;
    void onCreate() override {
        // The handler writes through the captured `this`, so the connection must not outlive the
        // component. Connecting in onCreate means a listener hears the rewards paid after it was
        // added, which is why the tests add it before they ask for an advert.
        AdCalls::OnRewardCompleted.connect(*this, [this](const std::string& k) { heard.push_back(k); });
    }
};
ENGINE_REGISTER(RewardListener, "AdsTestRewardListener", "") {}

class AdsTest : public testing_support::GameTest {
protected:
    // The base class must go first, as `eng` comes from it. The recorder is installed before any
    // controller exists, so events from the controller's very start are caught. Tests that loop
    // over rows call stop() and then this again to get a fresh engine.
    void SetUp() override {
        GameTest::SetUp();
        analytics = &eng->provide<engine::Analytics>(std::make_unique<engine::RecordingAnalytics>());
        state = &eng->service<State>();
    }
    // Call this before makeController(): the controller picks its networks from the device class
    // while it starts, so a later change would come too late for that choice.
    void device(const std::string& os, int memoryMB) {
        engine::SystemInfo info;
        info.operatingSystem = os;
        info.memoryMB = memoryMB;
        eng->service<engine::FixedSystemInfo>().set(info);
    }
    // The ids are filled in after addComponent but before a frame has run. The controller reads
    // its settings when it starts in the first frame, so a test may still change fields on the
    // returned pointer until then.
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
    // Compares the whole event name, not a part of it. A message with an operation's name in front
    // is thus a different event from the bare message.
    bool reported(const std::string& name) const {
        for (auto& e : analytics->events())
            if (e.name == name) return true;
        return false;
    }
    engine::StandInDisplayAds& display() { return eng->service<engine::StandInDisplayAds>(); }
    engine::StandInVideoAds& video() { return eng->service<engine::StandInVideoAds>(); }
    engine::HouseAdvertScreen& screen() { return eng->service<engine::HouseAdvertScreen>(); }

    // Both pointers belong to the current engine, not to the fixture. They go stale with stop()
    // and are set anew by SetUp().
    engine::RecordingAnalytics* analytics = nullptr;
    State* state = nullptr;
};

TEST_F(AdsTest, AWatchedRewardedAdvertPaysItsKindOnceAndAnnouncesIt) {
    AdCalls* ads = makeController();
    auto* listener = eng->createObject("Listener")->addComponent<RewardListener>();
    run(2.0f);  // initialised, adverts loaded
    ASSERT_EQ(AdCalls::instance.get(), ads);
    ASSERT_TRUE(ads->rewardedAd && ads->rewardedAd->IsLoaded());
    // Balances are compared as differences from here, so the amounts a new database starts with do
    // not matter.
    int gold0 = gold(), pearl0 = pearl();

    ads->RewardVideo("Gold");
    // Nothing inside the call: the advert comes up and holds the game.
    EXPECT_EQ(gold(), gold0);
    // The request only queues the advert; it takes one frame to come up and hold the game.
    eng->frame(1.0f / 60.0f);
    EXPECT_TRUE(screen().showing());
    EXPECT_TRUE(eng->gameHeld());
    // Stops about a second short of the countdown. The next run of two seconds crosses it, and
    // with autoClose left on the advert then closes without a click.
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

// ---- device classes ----

struct DeviceRow {
    // The operating system text as SystemInfo would give it; the class is decided from its
    // beginning and from the memory size.
    const char* os;
    int memoryMB;
    bool validSdk;
    bool validDevice;
};

class DeviceClassTest : public AdsTest, public ::testing::WithParamInterface<DeviceRow> {};

// Follows one device through the whole chain: the two class questions, the networks that get
// started, an interstitial and a rewarded request.
TEST_P(DeviceClassTest, EachRowChoosesItsNetworksAndReportsItsClasses) {
    const DeviceRow& row = GetParam();
    device(row.os, row.memoryMB);
    EXPECT_EQ(AdCalls::IsValidSDK(), row.validSdk);
    EXPECT_EQ(AdCalls::IsValidDevice(), row.validDevice);
    // Each question logs one event, so two calls give exactly two, in call order. This has to be
    // read before the controller is made, because the controller asks the same questions and would
    // add events of its own.
    ASSERT_EQ(analytics->events().size(), 2u);
    EXPECT_EQ(analytics->events()[0].name, row.validSdk ? "ValidSDK" : "InValidSDK");
    EXPECT_EQ(analytics->events()[1].name, row.validDevice ? "ValidDevice" : "InValidDevice");

    AdCalls* ads = makeController();
    run(2.0f);
    // The display network only on a valid system; the video network only on a valid system and device.
    EXPECT_EQ(display().initializations(), row.validSdk ? 1 : 0);
    // With system 9 and 800 MB the system passes and the device does not, so the display network
    // starts once and the video network not at all. With system 8.1.0 and 1500 MB neither starts,
    // although the device alone would pass.
    EXPECT_EQ(video().initializations(), row.validSdk && row.validDevice ? 1 : 0);
    // On an excluded system the advert objects are not even created, so code that uses
    // `rewardedAd` has to allow for null there.
    EXPECT_EQ(ads->rewardedAd != nullptr, row.validSdk);
    EXPECT_EQ(screen().bannerCount(), row.validSdk ? 1u : 0u);

    // An interstitial: a valid system shows the display advert; otherwise nothing at all.
    ads->Display_Video();
    eng->frame(1.0f / 60.0f);
    EXPECT_EQ(screen().showing(), row.validSdk);
    EXPECT_EQ(display().shows(), row.validSdk ? 1 : 0);
    // One second more than the countdown, so that the advert has closed and cannot get in the way
    // of the rewarded request below.
    run(state->interstitialCountdown + 1.0f);
    EXPECT_FALSE(screen().showing());

    // A rewarded request: an invalid system pays at once without an advert.
    int gold0 = gold();
    ads->RewardVideo("100");
    // Read straight after the call with no frame between. An excluded system has already paid the
    // 100, while a valid one still has its advert to show.
    EXPECT_EQ(gold(), row.validSdk ? gold0 : gold0 + 100);
    run(state->rewardedCountdown + 1.0f);
    // Both paths end at the same sum, which also shows that the advert path does not pay a second
    // time.
    EXPECT_EQ(gold(), gold0 + 100);
    // A valid system has a display advert ready for both requests and an excluded one starts no
    // network, so no row gets as far as the video network.
    EXPECT_EQ(video().shows(), 0);
}

// The memory limits are tested from both sides: 2047 against 2048 MB for the 8.1.0 system, and
// 1023 against 1024 MB for the device class. The last row fails both tests at once, which shows
// that the two classes are judged independently.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceClassTest,
    ::testing::Values(DeviceRow{"Linux 6.1.0 x86_64", 8192, true, true},
                      DeviceRow{"Android OS 8.1.0 / API-27 (OPM1)", 1500, false, true},
                      DeviceRow{"Android OS 8.1.0 / API-27 (OPM1)", 2047, false, true},
                      DeviceRow{"Android OS 8.1.0 / API-27 (OPM1)", 2048, true, true},
                      DeviceRow{"Android OS 8.1.0", 1500, false, true},  // exactly 16 characters
                      DeviceRow{"Android OS 8.1.", 1500, true, true},    // shorter: not equal
                      DeviceRow{"Android OS 9 / API-28", 1500, true, true},
                      DeviceRow{"Android OS 9 / API-28", 800, true, false},
                      DeviceRow{"Android OS 9 / API-28", 1023, true, false},
                      DeviceRow{"Android OS 9 / API-28", 1024, true, true},
                      DeviceRow{"Android OS 8.1.0 / API-27 (OPM1)", 800, false, false}));

// 800 MB is below the 1024 MB device limit, so the video network was not started and an operation
// that prefers it has to use the display interstitial.
TEST_F(AdsTest, OnASmallDeviceTheVideoInterstitialFallsBackToTheDisplayNetwork) {
    device("Android OS 9 / API-28", 800);
    AdCalls* ads = makeController();
    run(2.0f);
    // The fallback needs a loaded advert; without this check a missing one would look like a wrong
    // choice of network.
    ASSERT_TRUE(ads->interstitial->IsLoaded());
    ads->VideoInterstitial();
    eng->frame(1.0f / 60.0f);
    EXPECT_EQ(display().shows(), 1);
    EXPECT_EQ(video().shows(), 0);
}

// ---- reward kinds ----

struct KindRow {
    const char* kind;
    // Expected change of each balance after one watched advert, not the balance itself.
    int gold;
    int pearl;
};

class RewardKindTest : public AdsTest, public ::testing::WithParamInterface<KindRow> {};

// Paying and announcing are separate steps. The kind "2x" changes neither balance and is still
// announced, so its effect is up to whoever listens.
TEST_P(RewardKindTest, AWatchedAdvertPaysTheKindAndAnnouncesItEvenWhenItPaysNothingItself) {
    const KindRow& row = GetParam();
    AdCalls* ads = makeController();
    auto* listener = eng->createObject("Listener")->addComponent<RewardListener>();
    run(2.0f);
    int gold0 = gold(), pearl0 = pearl();
    ads->RewardVideo(row.kind);
    run(state->rewardedCountdown + 1.0f);
    EXPECT_EQ(gold() - gold0, row.gold);
    EXPECT_EQ(pearl() - pearl0, row.pearl);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{row.kind}));
    // The kind is not cleared after the payment; later reward notifications depend on that.
    EXPECT_EQ(ads->reward, row.kind);
}

// Kinds are matched whole and with case: "100" pays 100 gold, but "100 " with a trailing space
// falls through to the default of 2000 gold and 10 pearls. "Gold" has the same amounts as that
// default, so "gold" and the empty kind pay alike.
INSTANTIATE_TEST_SUITE_P(Kinds, RewardKindTest,
                         ::testing::Values(KindRow{"Gold", 2000, 10}, KindRow{"100", 100, 0},
                                           KindRow{"2x", 0, 0}, KindRow{"", 2000, 10},
                                           KindRow{"gold", 2000, 10}, KindRow{"100 ", 2000, 10}));

TEST_F(AdsTest, ThePendingKindStaysSoALaterWatchedVideoPaysItAgain) {
    AdCalls* ads = makeController();
    run(2.0f);
    int gold0 = gold(), pearl0 = pearl();
    // Before any rewarded request a watched video interstitial pays the default kind.
    ASSERT_TRUE(video().IsReady());
    // This is an interstitial, not a rewarded request, but a video watched to its end sends the
    // same reward notification. No kind has been set so far, so the default is paid.
    ads->Video_Display();
    run(state->interstitialCountdown + 1.0f);
    EXPECT_EQ(gold(), gold0 + 2000);
    EXPECT_EQ(pearl(), pearl0 + 10);

    ads->RewardVideo("100");
    run(state->rewardedCountdown + 1.0f);
    // 2000 from the first video plus 100 from the rewarded advert.
    EXPECT_EQ(gold(), gold0 + 2100);
    run(2.0f);  // the video placement is ready again
    ads->Video_Display();
    run(state->interstitialCountdown + 1.0f);
    // Another 100 on top of 2100: the interstitial names no kind, so the "100" of the earlier
    // request is used again.
    EXPECT_EQ(gold(), gold0 + 2200) << "the kept kind is paid by every later reward notification";
}

TEST_F(AdsTest, WithoutADisplayAdvertTheRewardedVideoPlacementIsShownAndReloadsTheDisplayOne) {
    AdCalls* ads = makeController();
    run(2.0f);
    // The display network stops filling: the rewarded advert in hand is used up first.
    ads->RewardVideo("100");
    // Set after the request on purpose. The advert already loaded is still shown and paid, but its
    // replacement gets no fill, which leaves the controller without a display advert.
    state->load = State::Load::NoFill;
    run(state->rewardedCountdown + 1.0f);
    ASSERT_FALSE(ads->rewardedAd->IsLoaded());
    int gold0 = gold();
    // Load requests are counted even when nothing comes back, so the difference below shows that
    // the controller asked again.
    int loads = display().loads();
    ads->RewardVideo("100");
    eng->frame(1.0f / 60.0f);
    // With no display advert in hand the same call goes to the video network, and the player is
    // still paid the kind that was asked for.
    EXPECT_EQ(video().shows(), 1);
    EXPECT_EQ(display().loads(), loads + 1) << "a new rewarded advert is asked for";
    run(state->rewardedCountdown + 1.0f);
    EXPECT_EQ(gold(), gold0 + 100);
}

// ---- which network comes first ----

TEST_F(AdsTest, EachInterstitialOperationTriesItsNetworksInItsOrder) {
    struct Row {
        const char* name;
        // A pointer to the operation under test, so that one loop body can drive all four
        // interstitial operations.
        void (AdCalls::*op)();
        // Whether the display interstitial is ready when the operation is called; the two counts
        // after it say which network must answer.
        bool displayLoaded;
        int displayShows;
        int videoShows;
    };
    const Row rows[] = {
        {"Display_Video, display ready", &AdCalls::Display_Video, true, 1, 0},
        {"Display_Video, display not ready", &AdCalls::Display_Video, false, 0, 1},
        {"Video_Display", &AdCalls::Video_Display, true, 0, 1},
        {"VideoInterstitial", &AdCalls::VideoInterstitial, true, 0, 1},
        {"CallDisplay", &AdCalls::CallDisplay, true, 1, 0},
        {"CallDisplay, display not ready", &AdCalls::CallDisplay, false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new engine for each row sets the networks' counters back to zero, so the expected
        // shows can be plain totals. Pointers from the row before are dead after this, hence the
        // new controller below.
        stop();
        SetUp();
        AdCalls* ads = makeController();
        if (!row.displayLoaded) ads->Display_Interstitial_Android = "";  // never fills
        run(2.0f);
        // Confirms the starting state of the row; otherwise a zero count could come from an advert
        // that merely had not loaded yet.
        ASSERT_EQ(ads->interstitial->IsLoaded(), row.displayLoaded);
        int loads = display().loads();
        (ads->*row.op)();
        eng->frame(1.0f / 60.0f);
        EXPECT_EQ(display().shows(), row.displayShows);
        EXPECT_EQ(video().shows(), row.videoShows);
        if (!row.displayLoaded) {
            // Exactly one load more than before the call, whether the video network stepped in
            // (Display_Video) or nothing was shown (CallDisplay).
            EXPECT_EQ(display().loads(), loads + 1) << "a new interstitial is asked for";
        }
    }
}

TEST_F(AdsTest, CrossPromotionShowsNoInterstitialAndPaysRewardsAtOnce) {
    AdCalls* ads = makeController();
    // Set before the first frame, so the controller has the flag from its start.
    ads->CheckCrossPromo = true;
    run(2.0f);
    ads->Display_Video();
    ads->Video_Display();
    ads->CallDisplay();
    // An advert comes up in the frame after the request. Without this frame the next check would
    // pass even if one had been queued.
    eng->frame(1.0f / 60.0f);
    EXPECT_FALSE(screen().showing());
    int gold0 = gold();
    ads->RewardVideo("100");
    // Paid inside the call, as on an excluded system: with no advert to wait for, nothing is put
    // off to a later frame.
    EXPECT_EQ(gold(), gold0 + 100);
    EXPECT_FALSE(screen().showing());
}

// ---- failures ----

TEST_F(AdsTest, AFailingNetworkCallIsReportedAndNeitherShowsNorPays) {
    AdCalls* ads = makeController();
    run(2.0f);
    // Changed only after the adverts have loaded, so the controller believes they are ready and
    // the failure comes from the attempt to show them.
    state->load = State::Load::Fail;
    int gold0 = gold();
    // Drops the events of the controller's start, so that the list below holds just what the three
    // calls caused.
    analytics->clear();
    ads->Display_Video();
    ads->RewardVideo("Gold");
    ads->CallDisplay();
    run(state->rewardedCountdown + 1.0f);
    EXPECT_FALSE(screen().showing());
    EXPECT_FALSE(eng->gameHeld());
    EXPECT_EQ(gold(), gold0);
    std::vector<std::string> failures;
    // The failure messages are sentences with spaces, while names such as ValidSDK have none, so a
    // space is enough to pick them out here.
    for (auto& e : analytics->events())
        if (e.name.find(' ') != std::string::npos) failures.push_back(e.name);
    // One report per call, in call order, with the operation's name in front. An extra entry would
    // mean that a failure was reported twice or that a second network was tried and failed too.
    EXPECT_EQ(failures, (std::vector<std::string>{
                            "Display_Video display network: the advert could not be shown",
                            "RewardVideo display network: the advert could not be shown",
                            "CallDisplay display network: the advert could not be shown",
                        }));
    EXPECT_TRUE(logged("display network: the advert could not be shown"));
}

TEST_F(AdsTest, AnAdvertAskedForBeforeTheNetworkMadeOneFailsAsTheSdkWouldAndIsReported) {
    AdCalls* ads = makeController();
    // A single frame is the narrow window this needs: the controller has started, but its advert
    // objects do not exist until the network answers.
    eng->frame(1.0f / 60.0f);  // started; the display network has not answered yet
    ASSERT_FALSE(ads->interstitial);
    int gold0 = gold();
    ads->Display_Video();
    ads->Video_Display();
    ads->RewardVideo("Gold");
    // The report from Display_Video carries the operation's name and the one from Video_Display
    // does not. As reported() compares whole names, each line needs its own event.
    EXPECT_TRUE(reported("Display_Video no interstitial has been created yet"));
    EXPECT_TRUE(reported("no interstitial has been created yet"));
    EXPECT_TRUE(reported("RewardVideo no rewarded advert has been created yet"));
    // By now the network has answered and adverts can load. The balance must still be unchanged: a
    // request that failed is dropped, not kept for later.
    run(3.0f);
    EXPECT_EQ(gold(), gold0);
}

TEST_F(AdsTest, NoFillAndUnfinishedVideosNeverPayAndNeverHang) {
    struct Row {
        const char* name;
        // The display network's answer to a load request; with no fill, the reward has to come
        // through the video network.
        State::Load load;
        // How the video ends. None of these outcomes counts as watched to the end.
        State::Video video;
    };
    const Row rows[] = {
        {"display no fill, video no fill", State::Load::NoFill, State::Video::NoFill},
        {"display no fill, video skipped", State::Load::NoFill, State::Video::Skipped},
        {"display no fill, video failed", State::Load::NoFill, State::Video::Failed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        stop();
        SetUp();
        // Set before the controller is made, so that its very first load already goes unfilled and
        // no display advert is left in hand.
        state->load = row.load;
        state->video = row.video;
        AdCalls* ads = makeController();
        auto* listener = eng->createObject("Listener")->addComponent<RewardListener>();
        run(2.0f);
        int gold0 = gold(), pearl0 = pearl();
        ads->RewardVideo("Gold");
        run(state->rewardedCountdown + 1.0f);
        EXPECT_FALSE(screen().showing());
        // A hold that is taken and not given back would freeze the game for good, so this matters
        // as much as the unpaid reward.
        EXPECT_FALSE(eng->gameHeld()) << "the game goes on";
        EXPECT_EQ(gold(), gold0);
        EXPECT_EQ(pearl(), pearl0);
        EXPECT_TRUE(listener->heard.empty());
    }
    // Checked after the loop, when the failed video is the row that ran last.
    EXPECT_TRUE(logged("The ad did not finish due to an error."));
}

// ---- the advert on the screen ----

TEST_F(AdsTest, AnAdvertHoldsTheGameWithoutTouchingTheTimeScale) {
    AdCalls* ads = makeController();
    run(2.0f);
    // Paused before the advert: closing it leaves the pause.
    eng->time().setTimeScale(0);
    ads->Display_Video();
    // The countdown has to finish although the time scale is 0, so the advert counts in unscaled
    // time.
    run(state->interstitialCountdown + 1.0f);
    EXPECT_FALSE(screen().showing());
    // The hold is separate from the time scale. If the advert saved and restored the scale
    // instead, a pause or a resume made meanwhile could be overwritten.
    EXPECT_EQ(eng->time().timeScale(), 0.0f);

    // Resumed while it is up: the game still waits for the close.
    eng->time().setTimeScale(1);
    // Time for a new interstitial to load in place of the one just used.
    run(2.0f);
    ads->Display_Video();
    eng->frame(1.0f / 60.0f);
    ASSERT_TRUE(screen().showing());
    float clock = eng->time().time();
    eng->time().setTimeScale(1);
    run(2.0f);
    // Exact equality is meant: two seconds of frames with a time scale of 1 must add nothing at
    // all to the game clock.
    EXPECT_EQ(eng->time().time(), clock) << "no game time passes under an advert";
    // One frame and two seconds of the countdown have already passed, so another full countdown is
    // sure to go beyond its end.
    run(state->interstitialCountdown);
    EXPECT_FALSE(screen().showing());
    run(1.0f);
    EXPECT_GT(eng->time().time(), clock + 0.9f);
}

TEST_F(AdsTest, InManualModeTheCloseButtonComesAfterTheCountdownAndAClickOnItCloses) {
    // Presses are routed through the UI system, so this test needs one added to the engine; the
    // tests that let adverts close by themselves do without it.
    engine::UiSystem ui(*eng);
    eng->addSystem(&ui);
    state->autoClose = false;
    AdCalls* ads = makeController();
    run(2.0f);
    int gold0 = gold();
    ads->RewardVideo("100");
    eng->frame(1.0f / 60.0f);
    // Searched anew on each call, since the button does not exist until the countdown is over and
    // a pointer taken earlier would be null.
    auto closeAd = [&]() -> engine::GameObject* {
        for (auto* b : eng->findObjectsOfType<engine::Button>())
            if (b->gameObject().name == "CloseAd") return &b->gameObject();
        return nullptr;
    };
    EXPECT_EQ(closeAd(), nullptr) << "no way out before the countdown";
    run(state->rewardedCountdown + 1.0f);
    // Payment comes when the countdown ends, not when the advert is closed, so the gold is there
    // while the advert still covers the game.
    EXPECT_EQ(gold(), gold0 + 100) << "watched to the end";
    ASSERT_TRUE(screen().showing()) << "waits for the player";
    ASSERT_NE(closeAd(), nullptr);
    // The advert is what a press there reaches.
    engine::UiRect r = closeAd()->getComponent<engine::RectTransform>()->rectInCanvas();
    engine::Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    // Goes by position rather than calling the button directly, so something lying over the button
    // would take the press and fail the test.
    engine::clickAt(*eng, ui, centre);
    eng->frame(1.0f / 60.0f);
    EXPECT_FALSE(screen().showing());
    EXPECT_FALSE(eng->gameHeld());
}

TEST_F(AdsTest, BannersShowAtTheirPlacesAndGoWithRemoveBanner) {
    AdCalls* ads = makeController();
    // The controller has not started, so both banner references are still null; the call must cope
    // with that.
    ads->RemoveBanner();  // before any banner: nothing
    // The banner settings have to be in place before the first run, as the banners are asked for
    // while the controller starts.
    ads->TwoBanners = true;
    ads->_bannerType = game::AdSizes::SmartBanner;
    ads->_bannerPosition1 = engine::AdPosition::Bottom;
    ads->_bannerPosition2 = engine::AdPosition::Top;
    run(2.0f);
    EXPECT_EQ(screen().bannerCount(), 2u);
    auto strips = std::vector<engine::UiRect>{};
    // rfind with position 0 matches only at the start of the name, so this keeps the canvases
    // whose names begin with "AdBanner".
    for (auto* c : eng->findObjectsOfType<engine::Canvas>())
        if (c->gameObject().name.rfind("AdBanner", 0) == 0)
            strips.push_back(
                c->gameObject().findChild("Strip")->getComponent<engine::RectTransform>()->rectInCanvas());
    ASSERT_EQ(strips.size(), 2u);
    // Full width, one at the bottom edge and one at the top.
    EXPECT_EQ(strips[0].w, 1280.0f);
    // The canvas is 1280 by 720 with y growing downwards, so the bottom strip ends at 720 and the
    // top one starts at 0.
    EXPECT_EQ(strips[0].y + strips[0].h, 720.0f);
    EXPECT_EQ(strips[1].y, 0.0f);
    ads->RemoveBanner();
    // Removing twice must be harmless: the references stay set after the first call, so a null
    // test alone does not tell whether a banner is still up.
    ads->RemoveBanner();
    EXPECT_EQ(screen().bannerCount(), 0u);
    EXPECT_TRUE(ads->bannerView1 && ads->bannerView2) << "the references stay set";
}

TEST_F(AdsTest, TheNativeIconFillsItsSlotUnlessTheSlotIsGoneByThen) {
    // The icon arrives some time after it was asked for, and the slot may be destroyed in between.
    // Both cases share the same setup up to that moment.
    for (bool slotGone : {false, true}) {
        SCOPED_TRACE(slotGone ? "slot gone" : "slot there");
        stop();
        SetUp();
        makeController();
        run(1.0f);
        engine::GameObject* slot = eng->createObject("Slot");
        auto* raw = slot->addComponent<engine::RawImage>();
        // Fully transparent until the icon is there; once it is filled in, the colour must be
        // opaque white so that the texture shows unchanged.
        raw->color = engine::Color{1, 1, 1, 0};
        engine::GameObject* caption = eng->createObject("AdsText", slot);
        caption->setActive(false);
        auto* native = slot->addComponent<game::NativeAd>();
        native->AdsText = caption;
        // This frame starts the NativeAd, which hands its object to the controller as the slot to
        // fill.
        eng->frame(1.0f / 60.0f);
        ASSERT_EQ(AdCalls::instance->RawImg.get(), slot);
        if (slotGone) eng->destroy(slot);
        run(1.0f);
        // The slot and its child caption are destroyed, so `raw` and `caption` must not be read.
        // What counts in this case is that the late answer ran without touching them.
        if (slotGone) continue;
        ASSERT_TRUE(raw->textureData && !raw->textureData->empty());
        EXPECT_EQ(raw->color, engine::Color::white());
        EXPECT_TRUE(caption->activeSelf());
    }
}

TEST_F(AdsTest, ALaterControllerRemovesItselfWithoutListeningOrAsking) {
    AdCalls* first = makeController();
    run(1.0f);
    // Do not use this pointer after the next run: the second controller destroys its object once
    // it finds that an instance exists.
    AdCalls* second = makeController("AdCalls (2)");
    engine::GameObject* secondObject = &second->gameObject();
    run(1.0f);
    EXPECT_EQ(AdCalls::instance.get(), first);
    EXPECT_EQ(eng->find("AdCalls (2)"), nullptr);
    (void)secondObject;
    EXPECT_EQ(display().initializations(), 1);
    EXPECT_EQ(video().initializations(), 1);
    // A second listener on the video network would pay each watched video twice, so the duplicate
    // must leave before it registers.
    EXPECT_EQ(video().listenerCount(), 1u);
}

TEST_F(AdsTest, ResumeVideoAsksForTheKindAndDisableAdUiHidesItself) {
    AdCalls* ads = makeController();
    run(2.0f);
    auto* kit = eng->createObject("Kit")->addComponent<game::ApplicationKit>();
    kit->ResumeVideo("100");
    // The kind is stored during the call, before any advert has appeared.
    EXPECT_EQ(ads->reward, "100");
    engine::GameObject* overlay = eng->createObject("Overlay");
    overlay->addComponent<game::DisableAdUi>();
    // Lets the advert close first, as the overlay's delay is measured below while the game is
    // running freely.
    run(state->rewardedCountdown + 1.0f);
    eng->time().setTimeScale(1);
    // Switching off and on starts the delay afresh. The overlay has already been through the long
    // run above, so its earlier state says nothing about the timing.
    overlay->setActive(false);
    overlay->setActive(true);
    // 0.9 s leaves the overlay visible and another 0.1 s completes the one second after which it
    // hides.
    run(0.9f);
    EXPECT_TRUE(overlay->activeSelf());
    run(0.1f);
    EXPECT_FALSE(overlay->activeSelf());
}

// ---- the shipped scenes ----

class ShippedAdsTest : public AdsTest {
protected:
    // Takes the place of AdsTest::SetUp rather than extending it, because the engine has to start
    // on the shipped assets. The recorder and `state` are therefore set here again.
    void SetUp() override {
        std::string tests = testing_support::testDataDir();
        // Cuts the test data path at its last "/tests/" and adds "/assets": "/src/tests/data"
        // would give "/src/assets".
        start(tests.substr(0, tests.rfind("/tests/")) + "/assets");
        analytics = &eng->provide<engine::Analytics>(std::make_unique<engine::RecordingAnalytics>());
        state = &eng->service<State>();
        physicsWorld = std::make_unique<engine::PhysicsWorld>(*eng);
    }
    void TearDown() override {
        // The world was built on the engine, so it has to be gone before the base class tears the
        // engine down.
        physicsWorld.reset();
        GameTest::TearDown();
    }
    int controllers() { return int(eng->findObjectsOfType<AdCalls>(true).size()); }
    // Runs frames until the scene is active, at most `seconds` of unscaled time.
    bool until(const std::string& scene, float seconds = 20.0f) {
        // The limit is counted in frames of 1/60 s: the default of 20 seconds allows 1200 of them.
        // Reaching the scene ends the wait early.
        for (int i = 0; i < int(seconds * 60); ++i) {
            eng->frame(1.0f / 60.0f);
            if (eng->activeScene().name() == scene) return true;
        }
        return false;
    }
    // The loader is needed just for the one call, so its host object is destroyed at once; the
    // scene change follows in later frames, which callers wait for with until().
    void openLevel(const std::string& id) {
        engine::GameObject* host = eng->createObject("Opener");
        host->addComponent<game::LevelLoader>()->OpenLevel(id);
        eng->destroy(host);
    }
    std::unique_ptr<engine::PhysicsWorld> physicsWorld;
};

TEST_F(ShippedAdsTest, OneControllerLivesFromTheSplashIntoTheLevel) {
    eng->loadScene(0);
    eng->frame(0);
    eng->frame(1.0f / 60.0f);
    AdCalls* first = AdCalls::instance.get();
    ASSERT_NE(first, nullptr) << "the splash has one";
    ASSERT_TRUE(until("0-MENU"));
    // The menu scene brings a controller of its own. One more frame gives that copy time to notice
    // the first and remove itself before the count.
    eng->frame(1.0f / 60.0f);
    EXPECT_EQ(AdCalls::instance.get(), first);
    EXPECT_EQ(controllers(), 1) << "the menu's copy removed itself";
    openLevel("1");
    ASSERT_TRUE(until("1-ASIL BOLUM"));
    run(1.0f);
    EXPECT_EQ(AdCalls::instance.get(), first);
    EXPECT_EQ(controllers(), 1);
    // Still one start of the display network after three scenes, so the surviving controller did
    // not begin again on a scene change.
    EXPECT_EQ(display().initializations(), 1);
    EXPECT_TRUE(reported("Start Level1"));
}

TEST_F(ShippedAdsTest, ALevelRunHasItsControllerAndARewardedAdvertResumesOrSkipsTheLostLevel) {
    for (const char* kind : {"resumelevel", "skiplevel"}) {
        SCOPED_TRACE(kind);
        TearDown();  // the physics world goes before the engine it belongs to
        SetUp();
        // Goes straight to a level without the splash or menu, so the controller has to come from
        // the level scene itself.
        openLevel("21");
        ASSERT_TRUE(until("1-ASIL BOLUM"));
        run(2.0f);  // adverts loaded
        ASSERT_NE(AdCalls::instance.get(), nullptr) << "a level run has a controller of its own";
        game::StartPointScript* level = game::StartPointScript::activeScript.get();
        ASSERT_NE(level, nullptr);
        level->Lose();
        ASSERT_TRUE(level->failed || level->loseScreen->activeSelf());
        run(state->interstitialCountdown + 1.0f);  // the loss interstitial is watched and closed
        // Taken after the loss interstitial has closed, because a watched interstitial may pay a
        // reward too and would otherwise spoil the comparison at the end.
        int gold0 = gold();
        AdCalls::instance->RewardVideo(kind);
        // One second in, the advert is up but not finished. The full countdown that follows then
        // carries it past its end.
        run(1.0f);
        EXPECT_TRUE(level->loseScreen->activeSelf()) << "nothing before the advert is watched";
        run(state->rewardedCountdown);
        EXPECT_FALSE(level->loseScreen->activeSelf());
        if (std::string(kind) == "resumelevel") {
            // Resuming gives back full life and lets the same level go on, so no win may be shown.
            EXPECT_EQ(level->life, level->lifemax);
            EXPECT_FALSE(level->winScreen->activeSelf());
        } else {
            EXPECT_TRUE(level->winScreen->activeSelf());
            // Skipping level 21 counts as winning it, which opens the next one, 22.
            EXPECT_TRUE(game::Database::Instance().CheckLevel("22"));
        }
        EXPECT_EQ(gold(), gold0) << "neither kind pays gold";
    }
}

// ---- the analytics file ----

TEST(FileAnalyticsTest, AppendsOneEventALineAndReadsBackWholeLinesOnly) {
    // The process id keeps test runs that go on at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("stopline-analytics-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string path = (dir / engine::kAnalyticsFileName).string();
    int clock = 0;
    // The clock is passed in, so the times are predictable: the first event gets T1 and the second
    // T2.
    engine::FileAnalytics sink(path, [&] { return "T" + std::to_string(++clock); });
    sink.logEvent("Start Level1");
    // The quotes, line break and tab in the name have to be escaped on writing; a raw line break
    // would split the event over two lines and lose it on reading.
    sink.logEvent("RewardVideo said \"no\"\n\tbadly", {{"where", "menu"}});
    // A game killed in mid-line leaves a torn last line: it is not an event.
    std::ofstream(path, std::ios::app) << "{\"time\": \"T3\", \"na";
    int skipped = 0;
    auto events = engine::readEventsFile(path, &skipped);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].time, "T1");
    EXPECT_EQ(events[0].name, "Start Level1");
    EXPECT_EQ(events[1].name, "RewardVideo said \"no\"\n\tbadly");
    EXPECT_EQ(events[1].params.at("where"), "menu");
    // The two whole lines are returned and the torn one is counted here instead of spoiling the
    // read.
    EXPECT_EQ(skipped, 1);
    EXPECT_TRUE(engine::readEventsFile((dir / "missing").string()).empty());
    std::filesystem::remove_all(dir);
}

// ---- end to end through the game binary ----

class AdsScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("stopline-ads-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(::getpid()));
        // Clears what a crashed run with the same process id may have left behind.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // SetUp creates the parent directory but not this one, so a test can tell whether the game
    // made it.
    std::string data() const { return (dir_ / "data").string(); }

    // Runs the game binary with the arguments; standard output, line by line, and the exit status.
    std::vector<std::string> stopline(const std::string& args, int* status = nullptr) {
        // The arguments are pasted into a shell command as they are, so callers must quote paths
        // and values with spaces themselves. Standard error is thrown away to keep log output from
        // mixing with the lines that are compared.
        std::string cmd = std::string("'") + STOPLINE_BINARY + "' " + args + " 2>/dev/null";
        std::vector<std::string> out;
        FILE* p = ::popen(cmd.c_str(), "r");
        // `status` is left untouched on this path; callers start it at -1 so that a failed launch
        // is not taken for success.
        if (!p) return out;
        std::string all;
        std::array<char, 4096> buf;
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) all.append(buf.data(), n);
        // pclose returns a wait status, not an exit code. A game ended by a signal gives -1 here,
        // which no normal exit can produce.
        int st = ::pclose(p);
        if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        std::istringstream in(all);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    std::vector<std::string> script(const std::string& text, const std::string& args, int* status) {
        std::string file = (dir_ / "script.txt").string();
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the game is launched.
        std::ofstream(file) << text;
        return stopline("--headless --data-dir '" + data() + "' --script '" + file + "' " + args, status);
    }
    // The names of the recorded events, as `analytics dump` prints them.
    std::vector<std::string> eventNames() {
        std::vector<std::string> names;
        for (const std::string& l : stopline("analytics dump --data-dir '" + data() + "'")) {
            auto tab = l.find('\t');
            // Drops the first column up to the tab; a line without a tab is kept whole.
            names.push_back(tab == std::string::npos ? l : l.substr(tab + 1));
        }
        return names;
    }
    static int count(const std::vector<std::string>& v, const std::string& s) {
        return int(std::count(v.begin(), v.end(), s));
    }
    std::filesystem::path dir_;
};

TEST_F(AdsScriptTest, ALevelRunRecordsItsStartAndTheDeviceClassesOfTheDeviceItWasToldOf) {
    struct Row {
        const char* args;
        const char* sdk;
        // Null means that the device question must not have been asked at all, which is different
        // from a negative answer.
        const char* device;
    };
    const Row rows[] = {
        {"", "ValidSDK", "ValidDevice"},
        // The memory test is not reached on the excluded system: the controller asks it only after the
        // system passed.
        {"--device-os 'Android OS 8.1.0 / API-27 (OPM1)' --device-memory 1500", "InValidSDK", nullptr},
        {"--device-os 'Android OS 9 / API-28' --device-memory 800", "ValidSDK", "InValidDevice"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        // Events are appended to the file, so without this the events of one row would be counted
        // in the next.
        std::filesystem::remove_all(data());
        int status = -1;
        auto out = script("wait 3\n", std::string("--level 1 ") + row.args, &status);
        ASSERT_EQ(status, 0);
        auto names = eventNames();
        // The level start must be recorded once, while the class events may repeat, as each time
        // the controller asks adds another.
        EXPECT_EQ(count(names, "Start Level1"), 1);
        EXPECT_GE(count(names, row.sdk), 1);
        if (row.device) {
            EXPECT_GE(count(names, row.device), 1);
        } else {
            EXPECT_EQ(count(names, "ValidDevice") + count(names, "InValidDevice"), 0);
        }
        std::string otherSdk = std::string(row.sdk) == "ValidSDK" ? "InValidSDK" : "ValidSDK";
        EXPECT_EQ(count(names, otherSdk), 0);
    }
}

TEST_F(AdsScriptTest, DumpingCreatesNothing) {
    int status = -1;
    auto out = stopline("analytics dump --data-dir '" + data() + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(out.empty());
    // Reading must not have side effects: a dump with no data directory succeeds with no output
    // and leaves the directory uncreated.
    EXPECT_FALSE(std::filesystem::exists(data()));
}

}  // namespace
