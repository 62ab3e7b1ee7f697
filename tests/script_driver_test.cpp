// The script driver end to end: scripts played by the game binary against the shipped scenes (and one
// small scene of covering panels), each run on a fresh data directory.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/data/GameConfigs.h"
#include "game_binary.h"
#include "game_fixture.h"
#include "platform/render/png_writer.h"

namespace {

using ScriptRun = testing_support::GameRun;

// GoogleTest builds a new fixture object for each test, so no save passes from one test to the
// next. Within one test, however, all headless runs share the directory that data() names: a later
// run finds what an earlier one saved unless the test removes it.
class ScriptDriverTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.file(name); }
    std::string data() const { return path("data"); }

    // Writes the script and runs the game on it with the extra arguments; standard error is dropped.
    ScriptRun play(const std::string& script, std::vector<std::string> args) {
        return testing_support::runScript(dir_, script, std::move(args));
    }
    ScriptRun headless(const std::string& script, std::vector<std::string> extra = {}) {
        // The fixed arguments go in front, so the ones a test adds come last on the command line.
        // The vector is taken by value, which keeps the insertion out of the caller's copy.
        extra.insert(extra.begin(), {"--headless", "--data-dir", data()});
        return play(script, extra);
    }

    testing_support::ScratchDir dir_{"script"};
};

using Lines = std::vector<std::string>;

// Follows the consent from panel to save: the click stores PolicyAgreed as 1, hides the privacy
// text and lets STOPLINE show. The comment line of the script yields no output, while a print
// command writes its result first and its own ok line after it.
TEST_F(ScriptDriverTest, FirstRunAcceptsTheConsentThroughItsButtonAndReadsTheSaveBack) {
    ScriptRun r = headless(
        "# a first start\n"
        "until scene 0-MENU\n"
        "expect text \"privacy policy\"\n"
        "click Accept\n"
        "expect pref PolicyAgreed 1\n"
        "expect no text \"privacy policy\"\n"
        "expect text STOPLINE\n"
        "set pref Gold int 12345\n"
        "print pref Gold\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, (Lines{"ok until scene 0-MENU", "ok expect text \"privacy policy\"", "ok click Accept",
                            "ok expect pref PolicyAgreed 1", "ok expect no text \"privacy policy\"",
                            "ok expect text STOPLINE", "ok set pref Gold int 12345", "Gold\tint\t12345",
                            "ok print pref Gold"}));
}

// Starting with --level 3 skips the walk through the menu, so the script begins in the level's
// scene with LoadingLevel already set to 3. The 120 seconds are the limit within which the
// autopilot has to finish.
TEST_F(ScriptDriverTest, LevelOpenedLikeTheMenuDoesIsWonByTheAutopilotAndPaid) {
    ScriptRun r = headless(
        "expect scene \"1-ASIL BOLUM\"\n"
        "expect pref LoadingLevel 3\n"
        "autopilot on\n"
        "wait 120\n"
        "expect text \"LEVEL COMPLETE\"\n"
        "print pref Gold\n",
        {"--level", "3"});
    EXPECT_EQ(r.exitCode, 0);
    // The first-run balance and mission 3's reward.
    int gold = 2000 + game::GameConfigs::LevelReward[2];
    // Six commands give seven lines because the print adds one for its value. This has to be an
    // ASSERT: with a shorter output, reading indexes 5 and 6 below would run past the end.
    ASSERT_EQ(r.out.size(), 7u);
    EXPECT_EQ(r.out[5], "Gold\tint\t" + std::to_string(gold));
    EXPECT_EQ(r.out[6], "ok print pref Gold");
}

// The counterpart of the autopilot test: the same level without a driver must leave the balance at
// the first-run 2000, which shows that the reward comes from winning and not from opening the
// level.
TEST_F(ScriptDriverTest, WithoutTheAutopilotTheLevelIsNotWon) {
    ScriptRun r =
        headless("wait 20\nexpect no text \"LEVEL COMPLETE\"\nexpect pref Gold 2000\n", {"--level", "3"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.back(), "ok expect pref Gold 2000");
}

// The whole script is parsed before its first command runs. The two valid lines ahead of the bad
// one therefore leave no ok lines, and the status is 2, not the 1 of a command that fails while
// running.
TEST_F(ScriptDriverTest, ALineThatDoesNotParseStopsTheRunBeforeAnythingRuns) {
    ScriptRun r = headless("until scene 0-MENU\nclick Accept\nclik Accept\nprint prefs\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, (Lines{"FAIL clik Accept (line 3): unknown command 'clik'"}));
    // The game never started: no save was written.
    EXPECT_FALSE(std::filesystem::exists(data() + "/prefs.db"));
}

TEST_F(ScriptDriverTest, AScreenshotInAHeadlessRunIsRefusedBeforeTheRun) {
    ScriptRun r = headless("wait 1\nscreenshot shot.png\n");
    EXPECT_EQ(r.exitCode, 2);
    ASSERT_EQ(r.out.size(), 1u);
    // With a start position of 0, rfind matches only at the beginning, so this is a prefix test.
    // The wording of the reason after the colon is left open.
    EXPECT_EQ(r.out[0].rfind("FAIL screenshot shot.png (line 2): ", 0), 0u) << r.out[0];
}

// Numbers are compared by value, not as text: a float 20 meets "20" but not "20.5". The failure is
// the last line of output, so the print after it never ran.
TEST_F(ScriptDriverTest, FirstFailureEndsTheRunWithStatusOne) {
    ScriptRun r =
        headless("set pref Speed float 20\nexpect pref Speed 20\nexpect pref Speed 20.5\nprint prefs\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, (Lines{"ok set pref Speed float 20", "ok expect pref Speed 20",
                            "FAIL expect pref Speed 20.5 (line 3): Speed is float 20"}));
}

// Each script fails at its last line, for the reason given.
TEST_F(ScriptDriverTest, FailuresNameWhatWasFound) {
    struct Case {
        std::string script, lastLine;
    };
    // The expected values show how each type is compared. An int 20 equals "20.0" as a number,
    // whereas a string has to match whole, so "Ali" does not meet "Ali Veli". The case that waits
    // twice for 0-MENU shows that until scene wants a start after the command began; a scene that
    // is already active does not satisfy it.
    const std::vector<Case> cases = {
        {"expect pref Missing 0\n", "FAIL expect pref Missing 0 (line 1): the save holds no key Missing"},
        {"set pref Gold int 20\nexpect pref Gold 20.0\nexpect pref Gold twenty\n",
         "FAIL expect pref Gold twenty (line 3): Gold is an int and 'twenty' is not a number"},
        {"set pref Name string \"Ali Veli\"\nexpect pref Name Ali\n",
         "FAIL expect pref Name Ali (line 2): Name is string Ali Veli"},
        {"until scene 0-MENU 1\n",
         "FAIL until scene 0-MENU 1 (line 1): scene 0-MENU did not start within 1 s (the active scene is "
         "Splash)"},
        {"until scene 0-MENU\nexpect scene Splash\n",
         "FAIL expect scene Splash (line 2): the active scene is 0-MENU"},
        {"until scene 0-MENU\nuntil scene 0-MENU 2\n",
         "FAIL until scene 0-MENU 2 (line 2): scene 0-MENU did not start within 2 s (the active scene is "
         "0-MENU; "
         "it started before this command)"},
        {"until text Accept 5\nuntil text \"Garage open\" 2\n",
         "FAIL until text \"Garage open\" 2 (line 2): no visible text contained \"Garage open\" within 2 s"},
        // The menu's content stays hidden until the consent is given.
        {"until scene 0-MENU\nexpect text STOPLINE\n",
         "FAIL expect text STOPLINE (line 2): no visible text contains \"STOPLINE\""},
        {"until scene 0-MENU\nclick Accept\nclick Accept\n",
         "FAIL click Accept (line 3): Canvas/PrivacyPanel/ContinueButton is not shown (it or a parent is "
         "inactive)"},
        {"until scene 0-MENU\nclick Quit\nwait 1\n", "FAIL wait 1 (line 3): the game has quit"},
    };
    for (const auto& c : cases) {
        // All cases share one fixture and so one directory. Without this, a consent accepted in
        // one case would still be saved in the next, whose privacy panel would then not be there
        // to click.
        std::filesystem::remove_all(data());
        ScriptRun r = headless(c.script);
        EXPECT_EQ(r.exitCode, 1) << c.script;
        // Calling back() on an empty vector is undefined, so a run without output has to stop
        // here.
        ASSERT_FALSE(r.out.empty()) << c.script;
        EXPECT_EQ(r.out.back(), c.lastLine) << c.script;
    }
}

TEST_F(ScriptDriverTest, AClickOnACoveredButtonFailsAndNamesWhatIsOnTop) {
    const std::string assets = testing_support::testDataDir() + "/script_assets";
    // A directory given with --assets takes the place of the shipped scenes. The popup lies over
    // the Buy button, and the click fails instead of reaching the button through it.
    ScriptRun covered = headless("click Buy\n", {"--assets", assets});
    EXPECT_EQ(covered.exitCode, 1);
    EXPECT_EQ(covered.out,
              (Lines{"FAIL click Buy (line 1): Canvas/BuyButton is covered by Canvas/Popup (an image "
                     "that blocks the pointer)"}));

    // Once the popup is closed through its own button, the same click lands; of the two buttons named
    // Twin, the shown one is pressed.
    ScriptRun closed = headless(
        "click? Later\n"
        "click X\n"
        "click Buy\n"
        "expect no text \"Not bought\"\n"
        "click Twin\n"
        "expect text \"Left twin\"\n"
        "expect no text \"Right twin\"\n",
        {"--assets", assets});
    EXPECT_EQ(closed.exitCode, 0);
    // The optional click? on a missing target counts as ok and says so in brackets; a plain click
    // that cannot land ends the run, as the first half shows.
    EXPECT_EQ(closed.out, (Lines{"ok click? Later (not there)", "ok click X", "ok click Buy",
                                 "ok expect no text \"Not bought\"", "ok click Twin",
                                 "ok expect text \"Left twin\"", "ok expect no text \"Right twin\""}));
}

// The consent has not been given, so the list holds the panel's texts and leaves out the hidden
// STOPLINE. Printed texts come without a prefix, ahead of the command's ok line.
TEST_F(ScriptDriverTest, PrintTextsListsWhatIsShownTopToBottom) {
    ScriptRun r = headless("until scene 0-MENU\nprint texts\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              (Lines{"ok until scene 0-MENU",
                     "We use your data to show you adverts and to improve the game. Please read and accept "
                     "our privacy policy to continue.",
                     "Privacy policy", "Quit", "Accept", "ok print texts"}));
}

TEST_F(ScriptDriverTest, OffscreenScreenshotIsAPictureOfThatMoment) {
    const std::string before = path("consent.png"), after = path("menu.png");
    // Calls play directly because headless would add --headless, under which a screenshot is
    // refused. The paths are quoted so that a blank in the scratch directory's name cannot split
    // the argument.
    ScriptRun r = play(
        "until scene 0-MENU\nscreenshot \"" + before + "\"\nclick Accept\nscreenshot \"" + after + "\"\n",
        {"--offscreen", "--data-dir", data()});
    // A script that fails also exits with 1 but prints a FAIL line. Status 1 with no output at all
    // is therefore taken to mean that the picture could not be set up, and the test is skipped.
    if (r.exitCode == 1 && r.out.empty()) GTEST_SKIP() << "no offscreen OpenGL here";
    ASSERT_EQ(r.exitCode, 0);
    std::string why;
    engine::ImageData a = engine::readImageFile(before, &why);
    engine::ImageData b = engine::readImageFile(after, &why);
    ASSERT_FALSE(a.empty()) << why;
    ASSERT_FALSE(b.empty()) << why;
    EXPECT_EQ(a.width, 1280);
    EXPECT_EQ(a.height, 720);
    EXPECT_EQ(b.width, 1280);
    EXPECT_EQ(b.height, 720);
    // The Accept button (green, right of centre near the bottom of the panel) is in the first picture
    // only: the second is taken after the panel closed.
    auto pixel = [](const engine::ImageData& img, int x, int y) {
        // Rows follow one another with four bytes per pixel. For (700, 500) in a picture 1280 wide
        // the offset is (500 * 1280 + 700) * 4 = 2562800. The fourth byte, alpha, is not compared.
        const uint8_t* p = &img.rgba[size_t(y * img.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Green has to lead both other channels by more than 40, so greys and white, whose channels
    // are equal, never pass. The channels are ints here, so adding 40 cannot wrap around as it
    // could in a byte.
    auto green = [](std::array<int, 3> c) { return c[1] > c[0] + 40 && c[1] > c[2] + 40; };
    EXPECT_TRUE(green(pixel(a, 700, 500)));
    EXPECT_FALSE(green(pixel(b, 700, 500)));
}

}  // namespace
