// The menu's adverts: the free-gold panel's rewarded advert (what it pays, and that a missing or
// failing advert pays nothing and leaves the menu working), the interstitials of the options, the exit
// dialog and the main panel. Scripts run the game binary on a fresh data directory; the handlers that
// no button of the shipped menu calls are driven in one process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/ads/AdCalls.h"
#include "game/menus/MainPanel.h"
#include "game/menus/OptionsMenuController.h"
#include "game_binary.h"
#include "game_fixture.h"
#include "platform/ads/house_advert_screen.h"
#include "platform/ads/stand_in_display_ads.h"

namespace {

using Lines = testing_support::Lines;

class MenuAdsScriptTest : public ::testing::Test {
protected:
    using Run = testing_support::GameRun;

    std::string data() const { return dir_.file("data"); }

    Run script(const std::string& text) {
        return testing_support::runScript(dir_, text, {"--headless", "--data-dir", data()});
    }
    // The names of the recorded events, as `analytics dump` prints them.
    Lines eventNames() { return testing_support::analyticsEvents(data()); }
    static int countPrefix(const Lines& v, const std::string& prefix) {
        return int(
            std::count_if(v.begin(), v.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }

    testing_support::ScratchDir dir_{"menu-ads"};
};

// A first start up to the main menu: the consent, the first-run screen, day 1's reward (2000 + 250).
// The splash has run for seconds by then, so the menu's adverts have loaded.
const std::string kToMainMenu =
    "until scene 0-MENU\nclick Accept\nclick FirstScreenClose\nwait 0.5\nclick Day1\nwait 1\n";

// After the rewarded advert: the balances, the balance on show, and a menu that still answers.
const std::string kAfterAdvert =
    "print pref Gold\nprint pref Pearl\nprint texts\n"
    "click Back\nexpect no text \"Watch a video\"\nclick Play\nwait 1.2\nexpect text \"Choose a level\"\n";

TEST_F(MenuAdsScriptTest, TheFreeGoldAdvertPaysOnlyWhenWatchedAndNeverHangsTheMenu) {
    struct Row {
        const char* name;
        const char* setup;    // script lines before the menu
        const char* before;   // script lines on the main menu, before the advert button
        const char* caption;  // what covers the screen after the press; "" for nothing
        bool paid;
        const char* failureEvent;  // an analytics event the press records, "" for none
    };
    const Row rows[] = {
        {"a filled advert watched to the end", "", "", "Rewarded advert", true, ""},
        // The display network has nothing: the video network's rewarded placement stands in.
        {"no display advert, a video instead", "ads nofill\n", "", "Video", true, ""},
        // A load that finds nothing is no failure of the call: nothing is recorded.
        {"no advert on either network", "ads nofill\nvideo nofill\n", "", "", false, ""},
        {"a skipped video", "ads nofill\nvideo skipped\n", "", "Video", false, ""},
        {"a network whose call fails", "", "ads fail\n", "", false,
         "RewardVideo display network: the advert could not be shown"},
        // Nothing was ever loaded: asking the advert the network never made fails as the SDK would.
        {"a network that failed from the start", "ads fail\n", "", "", false,
         "RewardVideo no rewarded advert has been created yet"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(data());
        std::string press =
            std::string(row.before) + "click FreeGoldButton\nprint pref Pearl\nclick rewardCash\n";
        std::string covered = *row.caption ? std::string("expect text \"") + row.caption + "\"\n"
                                           : "expect no text \"advert\"\n";
        Run r =
            script(std::string(row.setup) + kToMainMenu + press + covered +
                   // Past the longest countdown (15 s): paid or not, the advert is gone.
                   "wait 16\nexpect no text \"Rewarded advert\"\nexpect no text \"Video\"\n" + kAfterAdvert);
        ASSERT_EQ(r.exitCode, 0) << r.failure();
        // The first `print pref Pearl` is the balance before the press.
        int pearlBefore = -1;
        for (const auto& l : r.out)
            if (l.rfind("Pearl\t", 0) == 0) {
                pearlBefore = std::stoi(l.substr(l.rfind('\t') + 1));
                break;
            }
        int pearlAfter = -1;
        for (auto it = r.out.rbegin(); it != r.out.rend(); ++it)
            if (it->rfind("Pearl\t", 0) == 0) {
                pearlAfter = std::stoi(it->substr(it->rfind('\t') + 1));
                break;
            }
        ASSERT_GE(pearlBefore, 0);
        const std::string gold = row.paid ? "4250" : "2250";
        EXPECT_EQ(r.pref("Gold"), gold);
        EXPECT_EQ(pearlAfter, pearlBefore + (row.paid ? 10 : 0));
        // The balance on show is the paid one.
        EXPECT_TRUE(r.printed(gold)) << "the gold text does not show " << gold;
        Lines events = eventNames();
        EXPECT_EQ(countPrefix(events, "RewardVideo"), *row.failureEvent ? 1 : 0);
        if (*row.failureEvent) {
            EXPECT_EQ(countPrefix(events, row.failureEvent), 1);
        }
    }
}

// With a player who must close the advert: the game stays held under it until "CloseAd" is clicked,
// which is offered only once the advert has run to its end, and the reward comes with that end.
TEST_F(MenuAdsScriptTest, AnAdvertThatWaitsForItsCloseButtonHoldsTheMenuUntilClosed) {
    Run r = script(kToMainMenu +
                   "ads manual\n"
                   "click FreeGoldButton\n"
                   "click rewardCash\n"
                   "wait 10\n"
                   "click? CloseAd\n"  // not offered yet
                   "expect pref Gold 2250\n"
                   "wait 6\n"
                   "expect pref Gold 4250\n"  // watched to the end: paid
                   "wait 10\n"
                   "expect text \"Rewarded advert\"\n"  // still up, waiting
                   "expect text 2250\n"                 // the menu under it is held: not refreshed
                   "click CloseAd\n"
                   "expect no text \"Rewarded advert\"\n"
                   "expect pref Gold 4250\n"
                   "expect text 4250\n"
                   "click Back\n"
                   "expect no text \"Watch a video\"\n");
    ASSERT_EQ(r.exitCode, 0) << r.failure();
    EXPECT_TRUE(r.printed("ok click? CloseAd (not there)"));

    // Nor does the menu under a watched advert take a press before the close.
    std::filesystem::remove_all(data());
    Run covered =
        script(kToMainMenu + "ads manual\nclick FreeGoldButton\nclick rewardCash\nwait 20\nclick Back\n");
    EXPECT_EQ(covered.exitCode, 1);
    EXPECT_NE(covered.failure().find("is covered by HouseAdvert/Backdrop"), std::string::npos)
        << covered.failure();
}

// Opening the options pauses the menu and asks for an interstitial; the options work once it closes,
// and a failing network is recorded without holding anything up.
TEST_F(MenuAdsScriptTest, OpeningTheOptionsAsksForAnInterstitial) {
    Run shown = script(kToMainMenu +
                       "click Options\n"
                       "expect text Advert\n"
                       "wait 5.5\n"
                       "expect no text Advert\n"
                       "click Quality4\n"
                       "expect pref QualityLevel 4\n"
                       "click Back\n"
                       "click Play\n"
                       "wait 1.2\n"
                       "expect text \"Choose a level\"\n");
    EXPECT_EQ(shown.exitCode, 0) << shown.failure();

    std::filesystem::remove_all(data());
    Run failing = script(kToMainMenu +
                         "ads fail\n"
                         "click Options\n"
                         "expect no text Advert\n"
                         "click Quality0\n"
                         "expect pref QualityLevel 0\n"
                         "click Back\n");
    EXPECT_EQ(failing.exitCode, 0) << failing.failure();
    EXPECT_EQ(countPrefix(eventNames(), "Display_Video display network: the advert could not be shown"), 1);
}

// Quit: the interstitial first, the dialog under it once it closes.
TEST_F(MenuAdsScriptTest, QuitShowsTheInterstitialThenTheDialog) {
    Run r = script(kToMainMenu +
                   "click Exit\n"
                   "expect text Advert\n"
                   "wait 5.5\n"
                   "expect no text Advert\n"
                   "expect text \"Quit the game?\"\n"
                   "click ExitNo\n"
                   "expect no text \"Quit the game?\"\n"
                   "click Play\n");
    EXPECT_EQ(r.exitCode, 0) << r.failure();
}

// ---- in one process: the handlers themselves ----

class MenuAdsTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        std::string tests = testing_support::testDataDir();
        start(tests.substr(0, tests.rfind("/tests/")) + "/assets");
        game::Database::Instance();
        store->setInt("PolicyAgreed", 1);
        game::Database::Instance().first(false);
        eng->loadScene("0-MENU");
        frames(90);  // the networks initialised, the adverts loaded
        ASSERT_EQ(eng->activeScene().name(), "0-MENU");
        ASSERT_TRUE(game::AdCalls::instance);
    }
    void TearDown() override {
        eng->time().setTimeScale(1.0f);
        stop();
    }
    engine::StandInDisplayAds& display() {
        return static_cast<engine::StandInDisplayAds&>(eng->service<engine::DisplayAdNetwork>());
    }
    engine::GameObject* mainMenu() { return eng->find("MainMenu"); }
};

TEST_F(MenuAdsTest, EachInterstitialHandlerShowsTheLoadedInterstitial) {
    ASSERT_NE(mainMenu(), nullptr);
    auto* panel = mainMenu()->getComponent<game::MainPanel>();
    auto* options = mainMenu()->findChild("Options")->getComponent<game::OptionsMenuController>();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(options, nullptr);
    struct Row {
        const char* name;
        std::function<void()> press;
    };
    const Row rows[] = {{"ShowAd", [&] { panel->ShowAd(); }},
                        {"game_exit", [&] { panel->game_exit(); }},
                        {"Pause", [&] { options->Pause(); }}};
    auto& screen = eng->service<engine::HouseAdvertScreen>();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int before = display().shows();
        row.press();
        EXPECT_EQ(display().shows(), before + 1);
        EXPECT_TRUE(screen.showing());
        frames(int(5.5f * 60));  // the interstitial runs out and closes; the next one loads
        EXPECT_FALSE(screen.showing());
        frames(60);
    }
    // The pause outlasts the advert that followed it.
    EXPECT_EQ(eng->time().timeScale(), 0.0f);
    options->Resume();
    EXPECT_EQ(eng->time().timeScale(), 1.0f);
}

TEST_F(MenuAdsTest, TheGoldButtonAsksForGoldWhateverItsArgument) {
    ASSERT_NE(mainMenu(), nullptr);
    auto* panel = mainMenu()->getComponent<game::MainPanel>();
    ASSERT_NE(panel, nullptr);
    for (const char* arg : {"", "Gold", "2x", "skiplevel"}) {
        SCOPED_TRACE(arg);
        game::AdCalls::instance->reward = "none yet";
        panel->rewardCash(arg);
        EXPECT_EQ(game::AdCalls::instance->reward, "Gold");
        frames(int(16 * 60));  // watched and closed; the next rewarded advert loads
        frames(60);
    }
}

}  // namespace
