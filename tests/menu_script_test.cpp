// The menu scene played through the game binary, as a player would: consent, first-run screen, daily
// reward, level menu, options, the free-map offer. Each test has a fresh data directory; a second run
// on it is a restart of the game.
#include <gtest/gtest.h>

#include <string>

#include "game_binary.h"

namespace {

using MenuRun = testing_support::GameRun;

class MenuScriptTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.file(name); }

    // Standard error comes back in the run's log.
    MenuRun headless(const std::string& script) {
        return testing_support::runScript(dir_, script, {"--headless", "--data-dir", path("data")},
                                          path("err.txt"));
    }

    testing_support::ScratchDir dir_{"menu"};
};

// A whole first round: consent, first-run screen, day-1 reward, a locked mission that stays in the
// menu, mission 1 won, Next into mission 2, from its pause menu back to the menu, where Play opens the
// starter group of the level last played and its Level2 button opens mission 2.
TEST_F(MenuScriptTest, AFirstRoundGoesFromTheMenuThroughTwoMissionsAndBack) {
    MenuRun r = headless(
        "until scene 0-MENU\n"
        "click Accept\n"
        "click FirstScreenClose\n"
        "wait 0.5\n"
        "click Day1\n"
        "click Play\n"
        "wait 1.2\n"
        "click Level15\n"
        "wait 1\n"
        "expect scene 0-MENU\n"
        "click Level1\n"
        "until scene \"1-ASIL BOLUM\"\n"
        "autopilot on\n"
        "until text \"LEVEL COMPLETE\" 120\n"
        "autopilot off\n"
        "click Next\n"
        "expect scene \"1-ASIL BOLUM\"\n"
        "expect pref LoadingLevel 2\n"
        "wait 1\n"
        "click Pause\n"
        "wait 6\n"  // the pause interstitial
        "click MainMenu\n"
        "until scene 0-MENU 10\n"
        "expect pref Nxt1 10\n"
        "wait 0.5\n"
        "click Play\n"
        "wait 1.2\n"
        "expect pref Nxt1 11\n"
        "expect text \"Choose a level\"\n"
        "click Level2\n"
        "until scene \"1-ASIL BOLUM\"\n"
        "expect pref LoadingLevel 2\n");
    EXPECT_EQ(r.exitCode, 0) << r.failure();
    EXPECT_EQ(r.failure(), "");
}

// From the start to the first mission: the consent, the first-run screen, the day-1 reward, a locked
// mission that stays in the menu and mission 1, which is always open, played and won.
TEST_F(MenuScriptTest, AFirstStartReachesMissionOneThroughTheMenuAndWinsIt) {
    MenuRun r = headless(
        "until scene 0-MENU\n"
        "click Accept\n"
        "expect text \"Welcome to STOPLINE\"\n"
        "click FirstScreenClose\n"
        "wait 0.5\n"
        "expect pref Gold 2250\n"  // the first-run 2000 and day 1's 250
        "expect text \"Daily reward\"\n"
        "click Day1\n"
        "expect no text \"Daily reward\"\n"
        "expect text 2250\n"
        "click Play\n"
        "wait 1.2\n"
        "expect text \"Choose a level\"\n"
        "click Level15\n"
        "wait 1\n"
        "expect scene 0-MENU\n"
        "click Level1\n"
        "until scene \"1-ASIL BOLUM\"\n"
        "expect pref LoadingLevel 1\n"
        "autopilot on\n"
        "wait 140\n"
        "expect pref Levels_1 2\n");
    EXPECT_EQ(r.exitCode, 0) << r.failure();
    EXPECT_EQ(r.failure(), "");
}

// The streak by the local clock: the same day pays nothing and hides the panel, the next day pays
// day 2, and after a missed day the streak starts over at day 1.
TEST_F(MenuScriptTest, TheDailyRewardFollowsTheLocalClock) {
    const std::string menu = "until scene 0-MENU\n";
    const std::string gold = "wait 0.5\nprint pref Gold\nprint pref DailyRewardGiven\n";
    MenuRun first = headless(menu + "click Accept\nclick FirstScreenClose\n" + gold + "click Day1\n");
    ASSERT_EQ(first.exitCode, 0) << first.failure();
    EXPECT_EQ(first.pref("Gold"), "2250");
    int today = std::stoi(first.pref("DailyRewardGiven"));

    MenuRun sameDay = headless(menu + gold + "expect no text \"Daily reward\"\n");
    EXPECT_EQ(sameDay.exitCode, 0) << sameDay.failure();
    EXPECT_EQ(sameDay.pref("Gold"), "2250");

    MenuRun nextDay = headless("clock +1\n" + menu + gold + "expect text \"Daily reward\"\nclick Day2\n");
    EXPECT_EQ(nextDay.exitCode, 0) << nextDay.failure();
    EXPECT_EQ(nextDay.pref("Gold"), "2750");
    EXPECT_EQ(nextDay.pref("DailyRewardGiven"), std::to_string(today + 1));

    // Day 1 is the only day that can be collected after a gap.
    MenuRun afterGap = headless("clock +3\n" + menu + gold + "click Day1\n");
    EXPECT_EQ(afterGap.exitCode, 0) << afterGap.failure();
    EXPECT_EQ(afterGap.pref("Gold"), "3000");
    EXPECT_EQ(afterGap.pref("DailyRewardGiven"), std::to_string(today + 3));
}

TEST_F(MenuScriptTest, QualityChosenInTheOptionsIsAppliedAtOnceAndAfterARestart) {
    MenuRun r = headless(
        "until scene 0-MENU\nclick Accept\nclick FirstScreenClose\nwait 0.5\nclick Day1\n"
        "click Options\n"
        "wait 5.5\n"  // the interstitial that opening the options asks for
        "click Quality4\n"
        "expect pref QualityLevel 4\n"
        "click Back\n"
        "click Play\n");  // the overlay is closed and game time runs again: the level menu opens
    ASSERT_EQ(r.exitCode, 0) << r.failure();
    MenuRun again = headless("until scene 0-MENU\nwait 0.5\nexpect pref QualityLevel 4\n");
    EXPECT_EQ(again.exitCode, 0) << again.failure();
    // The menu applies the stored level when it starts.
    EXPECT_NE(again.log.find("MenuController: quality level 4"), std::string::npos) << again.log;
}

TEST_F(MenuScriptTest, TheFreeMapsAreSoldTogetherOnlyForEnoughGold) {
    const std::string toMaps =
        "until scene 0-MENU\nclick Accept\nclick FirstScreenClose\nwait 0.5\nclick Day1\n"
        "click Play\nwait 1.2\nclick TabFreeRoam\n";
    MenuRun poor = headless(toMaps +
                            "click BuyFunMaps\n"
                            "expect text \"Not enough gold\"\n"
                            "expect pref Gold 2250\n"
                            "click NoMoneyOk\n"
                            "click FunMap7\n"  // still locked: nothing happens
                            "wait 1\n"
                            "expect scene 0-MENU\n"
                            "print prefs\n");
    EXPECT_EQ(poor.exitCode, 0) << poor.failure();
    EXPECT_EQ(poor.pref("Levels_count"), "1");

    MenuRun rich = headless(
        "until scene 0-MENU\nset pref Gold int 7500\nwait 0.5\n"
        "click Play\nwait 1.2\nclick TabFreeRoam\n"
        "click BuyFunMaps\n"
        "expect pref Gold 0\n"
        "expect no text \"Not enough gold\"\n"
        "expect pref Levels_count 20\n"
        "click FunMap7\n"
        "until scene \"1-ASIL BOLUM\"\n"
        "expect pref LoadingLevel FunMap7\n");
    EXPECT_EQ(rich.exitCode, 0) << rich.failure();
}

TEST_F(MenuScriptTest, TheExitDialogAsksFirst) {
    MenuRun r = headless(
        "until scene 0-MENU\nclick Accept\nclick FirstScreenClose\nwait 0.5\nclick Day1\n"
        "click Exit\n"
        "wait 5.5\n"  // the interstitial comes first
        "expect text \"Quit the game?\"\n"
        "click ExitNo\n"
        "expect no text \"Quit the game?\"\n"
        "click Garage\n"
        "wait 1.2\n"
        "click Back\n"
        "wait 1.2\n"
        "click Exit\n"
        "wait 5.5\n"
        "click ExitYes\n"
        "wait 1\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.failure(), "FAIL wait 1 (line 18): the game has quit");
}

// The starter grid shows three rows; mission 20, opened in the save, lies in the fourth. It cannot be
// clicked until the grid is scrolled, by the wheel or by a finger, and then it opens.
TEST_F(MenuScriptTest, TheStarterGridScrollsByWheelAndDragToAMissionOutOfView) {
    const std::string toLevelMenu =
        "until scene 0-MENU\n"
        "set pref Levels_count int 2\n"
        "set pref Levels_0 string FunMap1\n"
        "set pref Levels_1 string 20\n"
        "click Accept\nclick FirstScreenClose\nwait 0.5\nclick Day1\n"
        "click Play\n"
        "wait 1.2\n";
    const std::string open20 = "click Level20\nuntil scene \"1-ASIL BOLUM\"\nexpect pref LoadingLevel 20\n";
    struct Case {
        const char* gesture;
        const char* failure;  // "" when mission 20 opens
    };
    for (const Case& c : {
             Case{"",
                  "FAIL click Level20 (line 11): Canvas/Game/Menu/LevelMenu/Starter/Panel/Grid/Content/"
                  "Level20 is not shown (it or a parent is inactive)"},
             Case{"scroll Level1 -1\n",
                  "FAIL click Level20 (line 12): Canvas/Game/Menu/LevelMenu/Starter/"
                  "Panel/Grid/Content/Level20 is not shown (it or a parent is inactive)"},
             Case{"scroll Level1 1\n", ""},
             Case{"drag Level1 0 -130\n", ""},
         }) {
        std::filesystem::remove_all(path("data"));
        MenuRun r = headless(toLevelMenu + c.gesture + open20);
        EXPECT_EQ(r.failure(), c.failure) << c.gesture;
        EXPECT_EQ(r.exitCode, *c.failure ? 1 : 0) << c.gesture;
    }
}

}  // namespace
