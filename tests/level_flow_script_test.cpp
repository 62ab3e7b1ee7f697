// A level as a player plays it, through the game binary and the shipped level scene: win, double the
// reward, go on, pause, go back to the menu; lose, resume, skip. Each test has a fresh data directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/GameConfigs.h"
#include "game_binary.h"

namespace {

using Lines = testing_support::Lines;
using FlowRun = testing_support::GameRun;

// One script plays through a single run of the binary. The script's own until and expect lines
// check the state at the moment they are reached, and a clean exit code tells the test that they
// held. Values shown with print come back through FlowRun for comparison in C++, where they can be
// worked out from the game's own tables.
class LevelFlowScriptTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.file(name); }

    // The game writes its data under the scratch directory's "data" path, which is also where
    // analytics() looks. Call this first and read the events afterwards, and keep the two paths
    // equal, or the events would be sought where no game ran.
    FlowRun level(const std::string& id, const std::string& script) {
        return testing_support::runScript(dir_, script,
                                          {"--headless", "--data-dir", path("data"), "--level", id});
    }

    // The recorded usage events of the data directory, one "TIME<TAB>NAME" line each.
    Lines analytics() { return testing_support::analyticsEvents(path("data")); }

    // A member rather than a static: gtest builds a new fixture object for each test, so gold,
    // pearls and opened missions won by one test cannot reach the next. The exact amounts expected
    // below depend on that.
    testing_support::ScratchDir dir_{"flow"};
};

// Compares whole lines, not prefixes, so "Start Level1" is not satisfied by an event for mission
// 10 or 12.
bool holds(const Lines& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

// Missions count from 1 and the table from 0, so reward(1) reads entry 0. The mission must be at
// least 1: 0 would turn into -1 and then into a huge unsigned index.
int reward(int mission) { return game::GameConfigs::LevelReward[size_t(mission - 1)]; }

TEST_F(LevelFlowScriptTest, AWonMissionGoesOnToTheNextAndFromItsPauseMenuBackToTheMenu) {
    // The autopilot is switched off before Next, so mission 2 is not driven while its start state
    // and its pause menu are checked. Gold is printed before Next, while the win panel of mission
    // 1 is still up.
    FlowRun r = level("1",
                      "autopilot on\n"
                      "until text \"LEVEL COMPLETE\" 120\n"
                      "autopilot off\n"
                      "print pref Gold\n"
                      "click Next\n"
                      "expect scene \"1-ASIL BOLUM\"\n"
                      "expect pref LoadingLevel 2\n"
                      "expect pref Nxt1 10\n"
                      "expect pref ModeLevel 1\n"
                      "expect no text \"LEVEL COMPLETE\"\n"
                      "wait 1\n"
                      "click Pause\n"
                      "wait 6\n"  // the pause interstitial

                      "expect text PAUSED\n"
                      "click MainMenu\n"
                      "until scene 0-MENU 10\n");
    EXPECT_EQ(r.exitCode, 0) << r.failure();
    // A new player holds 2000 gold, and the double reward is not taken here, so the win adds the
    // table's reward exactly once.
    EXPECT_EQ(r.pref("Gold"), std::to_string(2000 + reward(1)));
}

TEST_F(LevelFlowScriptTest, ThePauseMenuFreezesTheLevelAndItsButtonsDoWhatTheySay) {
    // The menu is opened once with Escape and once with the Pause button, so both ways in are
    // covered. START must show again after Restart: the engine had been started before the first
    // pause, and a restart has to undo that.
    FlowRun r = level("21",
                      "wait 0.1\n"
                      "click StartEngine\n"
                      "key Escape\n"
                      "wait 6\n"  // the pause interstitial

                      "expect text PAUSED\n"
                      // Twice the level's time limit while paused: time does not run out.
                      "wait 300\n"
                      "expect no text \"Time is up\"\n"
                      "click Mute\n"
                      "expect text UNMUTE\n"
                      "click Unmute\n"
                      "expect text MUTE\n"
                      "click Resume\n"
                      "expect no text PAUSED\n"
                      "click Pause\n"
                      "wait 6\n"  // the pause interstitial

                      "click Restart\n"
                      "expect scene \"1-ASIL BOLUM\"\n"
                      "wait 0.1\n"
                      "expect no text PAUSED\n"
                      "expect text START\n"
                      "expect pref LoadingLevel 21\n");
    EXPECT_EQ(r.exitCode, 0) << r.failure();
}

TEST_F(LevelFlowScriptTest, TheHornAndTheSensorSwitchAreOnTheLevelScreen) {
    // The switch is pressed twice, so the stored preference has to go to 0 and back to 1, with the
    // label following the first change. A button that could only turn the sensors off would fail.
    FlowRun r = level("5",
                      "expect text HORN\n"
                      "click Horn\n"
                      "expect text \"SENSORS ON\"\n"
                      "click SensorSwitch\n"
                      "expect pref Sensor 0\n"
                      "expect text \"SENSORS OFF\"\n"
                      "click SensorSwitch\n"
                      "expect pref Sensor 1\n");
    EXPECT_EQ(r.exitCode, 0) << r.failure();
}

TEST_F(LevelFlowScriptTest, ALostLevelIsResumedAndSkippedWithPearls) {
    // The pearl amounts sit on the edges of the prices. From 10, a resume costs 1 and leaves 9. A
    // skip costs 8: with 7 it is refused and the 7 stay, with 8 it goes through and leaves 0. The
    // refusal must be closed with OK before the second try.
    FlowRun r = level("21",
                      "until text \"Time is up\" 300\n"
                      "wait 6\n"  // the loss interstitial

                      "expect text \"LEVEL FAILED\"\n"
                      "click ResumePearl\n"
                      "expect pref Pearl 9\n"
                      "expect no text \"LEVEL FAILED\"\n"
                      "expect text 0/3\n"
                      "until text \"Time is up\" 60\n"
                      "set pref Pearl int 7\n"
                      "click SkipPearl\n"
                      "expect text \"Not enough pearls\"\n"
                      "expect pref Pearl 7\n"
                      "click NoMoneyOK\n"
                      "expect no text \"Not enough pearls\"\n"
                      "set pref Pearl int 8\n"
                      "click SkipPearl\n"
                      "expect pref Pearl 0\n"
                      "expect text \"LEVEL COMPLETE\"\n"
                      "expect no text \"2x REWARD\"\n"
                      "print pref Gold\n"
                      "print pref Levels_1\n"
                      "click Restart\n"
                      "wait 0.1\n"
                      "expect pref LoadingLevel 21\n"
                      "expect no text \"LEVEL COMPLETE\"\n"
                      "expect text START\n");
    EXPECT_EQ(r.exitCode, 0) << r.failure();
    // Still the starting amount, although the win panel was shown.
    EXPECT_EQ(r.pref("Gold"), "2000") << "a skip pays nothing";
    // The skipped mission is 21, so 22 is the one it opens.
    EXPECT_EQ(r.pref("Levels_1"), "22");
}

TEST_F(LevelFlowScriptTest, TheLosePanelRestartsAndGoesBackToTheMenu) {
    // The level is lost twice in one run. The second loss shows that Restart gave back a running
    // clock, and it brings the panel up again so that its other button can be tried.
    FlowRun r = level("21",
                      "until text \"Time is up\" 300\n"
                      "wait 6\n"  // the loss interstitial

                      "click Restart\n"
                      "wait 0.1\n"
                      "expect no text \"LEVEL FAILED\"\n"
                      "expect pref LoadingLevel 21\n"
                      "until text \"Time is up\" 300\n"
                      "wait 6\n"  // the loss interstitial

                      "click MainMenu\n"
                      "until scene 0-MENU 10\n");
    EXPECT_EQ(r.exitCode, 0) << r.failure();
}

TEST_F(LevelFlowScriptTest, TheWinPanelRestartsAndGoesBackToTheMenu) {
    // Winning twice in one run shows that a restarted mission can be completed again. Gold is
    // printed after the second win, before the menu is opened.
    FlowRun r = level("2",
                      "autopilot on\n"
                      "until text \"LEVEL COMPLETE\" 120\n"
                      "autopilot off\n"
                      "click Restart\n"
                      "wait 0.1\n"
                      "expect no text \"LEVEL COMPLETE\"\n"
                      "expect pref LoadingLevel 2\n"
                      "autopilot on\n"
                      "until text \"LEVEL COMPLETE\" 120\n"
                      "print pref Gold\n"
                      "click MainMenu\n"
                      "until scene 0-MENU 10\n");
    EXPECT_EQ(r.exitCode, 0) << r.failure();
    // The reward is paid for both wins of the same mission, not just the first, hence twice
    // reward(2) on top of the starting 2000.
    EXPECT_EQ(r.pref("Gold"), std::to_string(2000 + 2 * reward(2)));
}

// The flow of the issue: win mission 1, double its reward with a rewarded advert, go on to mission 2,
// pause there and go back to the menu.
TEST_F(LevelFlowScriptTest, TwoTimesPaysMissionOnesRewardASecondTimeThenNextAndTheMenu) {
    // The advert settings come first, before there is a reward to double. Gold is printed three
    // times: after the win, after the rewarded advert, and after the interstitial of the pause in
    // mission 2.
    FlowRun r = level("1",
                      "ads fill\n"
                      "video finished\n"
                      "autopilot on\n"
                      "until text \"LEVEL COMPLETE\" 120\n"
                      "autopilot off\n"
                      "print pref Gold\n"
                      "click DoubleReward\n"
                      "wait 16\n"  // the rewarded advert, watched to the end
                      "print pref Gold\n"
                      "expect no text \"2x REWARD\"\n"
                      "expect text 2000\n"
                      "click Next\n"
                      "wait 0.1\n"
                      "expect pref LoadingLevel 2\n"
                      "expect text START\n"
                      "click Pause\n"
                      "wait 6\n"
                      "print pref Gold\n"
                      "click MainMenu\n"
                      "until scene 0-MENU 10\n");
    // ASSERT, not EXPECT: after a script that stopped early the printed amounts would be
    // incomplete and the checks below would only add noise.
    ASSERT_EQ(r.exitCode, 0) << r.failure();
    std::vector<int> golds;
    // Collects the printed amounts in order, since one lookup by name could not tell the three
    // apart. The number is what follows the last tab, so fields between the name and the value do
    // not matter.
    for (const auto& l : r.out)
        if (l.rfind("Gold\t", 0) == 0) golds.push_back(std::stoi(l.substr(l.rfind('\t') + 1)));
    // Stops the test before golds[2] is read from a list that is too short.
    ASSERT_EQ(golds.size(), 3u);
    // Comparing differences keeps this check independent of the gold the player started with.
    EXPECT_EQ(golds[1] - golds[0], reward(1)) << "the reward once more";
    EXPECT_EQ(golds[2], golds[1]) << "a later advert pays no second double";
    Lines events = analytics();
    EXPECT_TRUE(holds(events, "Start Level1"));
    EXPECT_TRUE(holds(events, "Start Level2"));
    EXPECT_TRUE(holds(events, "ValidSDK"));
    EXPECT_TRUE(holds(events, "ValidDevice"));
}

TEST_F(LevelFlowScriptTest, ALostLevelIsResumedWithPearlsAndSkippedWithAWatchedAdvert) {
    // The resume is paid with one pearl, 10 to 9, and the skip with an advert. The closing check
    // for 9 pearls proves that the skip did not charge its 8 as well.
    FlowRun r = level("21",
                      "ads fill\n"
                      "video finished\n"
                      "until text \"Time is up\" 300\n"
                      "wait 6\n"
                      "click ResumePearl\n"
                      "expect pref Pearl 9\n"
                      "expect text 0/3\n"
                      "expect no text \"LEVEL FAILED\"\n"
                      "until text \"Time is up\" 60\n"
                      "print pref Gold\n"
                      "click SkipVideo\n"
                      "wait 16\n"
                      "expect text \"LEVEL COMPLETE\"\n"
                      "expect no text \"2x REWARD\"\n"
                      "print pref Levels_1\n"
                      "print pref Gold\n"
                      "expect pref Pearl 9\n");
    ASSERT_EQ(r.exitCode, 0) << r.failure();
    EXPECT_EQ(r.pref("Levels_1"), "22") << "mission 22 is open";
    // The lines stay as text here, because they are only compared for equality.
    Lines golds;
    for (const auto& l : r.out)
        if (l.rfind("Gold\t", 0) == 0) golds.push_back(l);
    ASSERT_EQ(golds.size(), 2u);
    EXPECT_EQ(golds[0], golds[1]) << "the skip pays no gold";
}

TEST_F(LevelFlowScriptTest, ContinueWithAWatchedAdvertAndAdvertsThatDoNotComeNeitherHangNorPay) {
    // The first half has no adverts to give: both buttons must leave the lose panel up and the 10
    // pearls alone, even after 20 seconds. The second half turns adverts on in the same run, so an
    // earlier failed request must not block a later one.
    FlowRun r = level("21",
                      "ads nofill\n"
                      "video nofill\n"
                      "until text \"Time is up\" 300\n"
                      "print pref Gold\n"
                      "click ResumeVideo\n"
                      "click SkipVideo\n"
                      "wait 20\n"
                      "expect text \"LEVEL FAILED\"\n"
                      "expect pref Pearl 10\n"
                      "print pref Gold\n"
                      "ads fill\n"
                      "video finished\n"
                      "click ResumeVideo\n"  // this one only asks for a load; the next is shown
                      "wait 2\n"
                      "click ResumeVideo\n"
                      "wait 16\n"
                      "expect no text \"LEVEL FAILED\"\n"
                      "expect text 0/3\n"
                      "print pref Gold\n");
    ASSERT_EQ(r.exitCode, 0) << r.failure();
    Lines golds;
    for (const auto& l : r.out)
        if (l.rfind("Gold\t", 0) == 0) golds.push_back(l);
    ASSERT_EQ(golds.size(), 3u);
    // Two failed adverts pay nothing.
    EXPECT_EQ(golds[0], golds[1]);
    EXPECT_EQ(golds[1], golds[2]) << "a resume pays no gold";
}

}  // namespace
