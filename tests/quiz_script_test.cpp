// The theory quiz played through the game binary from the menu, as a player would, each run on a
// fresh data directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game_binary.h"

namespace {

using ScriptRun = testing_support::GameRun;

class QuizScriptTest : public ::testing::Test {
protected:
    // Runs the script headless on a fresh save; standard error is dropped.
    ScriptRun play(const std::string& script) {
        return testing_support::runScript(dir_, script, {"--headless", "--data-dir", dir_.file("data")});
    }
    static std::string lastLines(const ScriptRun& r) {
        std::string s;
        for (size_t i = r.out.size() > 6 ? r.out.size() - 6 : 0; i < r.out.size(); ++i) s += r.out[i] + "\n";
        return s;
    }

    testing_support::ScratchDir dir_{"quiz"};
};

const char* kToTheQuiz =
    "until scene 0-MENU\n"
    "click Accept\n"
    "click FirstScreenClose\n"
    "wait 0.5\n"
    "click Day1\n"
    "click Quiz\n"
    "expect text \"DRIVING THEORY TEST\"\n";

TEST_F(QuizScriptTest, AWrongAnswerShowsTheFailedPanelAfterThreeSeconds) {
    ScriptRun r = play(std::string(kToTheQuiz) +
                       "expect text \"1 / 10\"\n"
                       "click AnswerWrong1\n"
                       "wait 2.9\n"
                       "expect text \"1 / 10\"\n"
                       "expect no text \"Wrong answer\"\n"
                       "wait 0.2\n"
                       "expect text \"Wrong answer. The test is over.\"\n"
                       "expect no text \"1 / 10\"\n"
                       "click? AnswerRight\n"
                       "expect no text \"Correct!\"\n"
                       "click TryAgain\n"
                       "expect no text \"Wrong answer\"\n"
                       "expect text \"1 / 10\"\n"
                       "click Back\n"
                       "expect no text \"DRIVING THEORY TEST\"\n"
                       "expect text STOPLINE\n");
    EXPECT_EQ(r.exitCode, 0) << lastLines(r);
    EXPECT_EQ(r.out.back(), "ok expect text STOPLINE");
    EXPECT_NE(std::find(r.out.begin(), r.out.end(), "ok click? AnswerRight (not there)"), r.out.end())
        << "the question stays hidden once the run has failed";
}

TEST_F(QuizScriptTest, AFullRunOfRightAnswersPaysGoldAndPearlsTimesTheRatesOnce) {
    // The panel pays 1000 gold and 3 pearls a win; rates 2 and 3.
    std::string script = std::string(kToTheQuiz) +
                         "set pref Gold int 500\n"
                         "set pref Pearl int 7\n"
                         "set pref GoldRate int 2\n"
                         "set pref PearlRate int 3\n";
    for (int i = 1; i < 10; ++i)
        script += "expect text \"" + std::to_string(i) + " / 10\"\n" +
                  "click AnswerRight\n"
                  "wait 0.4\n"
                  "expect text \"Correct!\"\n"
                  "expect pref Gold 500\n"
                  "click Next\n";
    script +=
        "expect text \"10 / 10\"\n"
        "click AnswerRight\n"
        "click AnswerRight\n"  // a double tap while the result is pending
        "wait 0.4\n"
        "expect text \"You passed the test!\"\n"
        "expect no text \"Correct!\"\n"
        "expect pref Gold 2500\n"
        "expect pref Pearl 16\n"
        "click? AnswerRight\n"
        "wait 2\n"
        "expect pref Gold 2500\n"
        "expect pref Pearl 16\n"
        // A run lost after the win pays nothing.
        "click TryAgain\n"
        "click AnswerWrong2\n"
        "wait 3.1\n"
        "expect text \"Wrong answer\"\n"
        "expect pref Gold 2500\n"
        "expect pref Pearl 16\n"
        // Back in the main menu, its balance shows what the quiz paid.
        "click Back\n"
        "expect text 2500\n";
    ScriptRun r = play(script);
    EXPECT_EQ(r.exitCode, 0) << lastLines(r);
    EXPECT_EQ(r.out.back(), "ok expect text 2500");
    EXPECT_NE(std::find(r.out.begin(), r.out.end(), "ok click? AnswerRight (not there)"), r.out.end());
}

}  // namespace
