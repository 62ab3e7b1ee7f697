// The theory quiz: the shipped question pool (well formed, translated, fitting its buttons) and the
// quiz's run: drawing, the answer looks and delays, the failed and won panels, and the pay-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/data/Database.h"
#include "game/localization/Dil.h"
#include "game/quiz/TestSystem.h"
#include "game/quiz/TestSystemFalseAnswer.h"
#include "game/quiz/TestSystemTrueAnswer.h"
#include "game_fixture.h"
#include "platform/render/gl/text_measure.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "store_faults.h"
#include "temp_path.h"

namespace {

using game::TestSystem;
using game::TestSystemFalseAnswer;
using game::TestSystemTrueAnswer;
using testing_support::GameTest;

// Cuts the test data path at its last "/tests/" and puts "/assets" in place of the rest, so
// "/repo/tests/data" gives "/repo/assets". A path without "/tests/" would be kept whole and only
// get "/assets" appended.
std::string shippedAssets() {
    std::string tests = testing_support::testDataDir();
    return tests.substr(0, tests.rfind("/tests/")) + "/assets";
}

// The number of languages the loaded table must report; the language loop passes the indices 0 to
// 6 to SetLang.
constexpr int kLanguages = 7;
// The step for timed runs. Checks around a delay stay several frames away from it, since 0.05 s is
// only three steps.
constexpr float kFrame = 1.0f / 60.0f;

// The shipped quiz panel on a canvas of its own.
class QuizTest : public GameTest {
protected:
    // Uses the shipped assets, so the tests see the same QuizPanel as the game. No frame runs
    // here: the questions are still hidden, and a test that needs a run under way calls frames(1)
    // first.
    void SetUp() override {
        start(shippedAssets());
        game::Database::Instance();
        canvas = eng->createObject("Canvas");
        canvas->addComponent<engine::Canvas>();
        panel = eng->instantiate("QuizPanel", canvas);
        // A fatal failure in SetUp makes Google Test skip the test body, so the tests use panel
        // and quiz without checking them for null.
        ASSERT_NE(panel, nullptr);
        quiz = panel->findPath("Questions")->getComponent<TestSystem>();
        ASSERT_NE(quiz, nullptr);
    }

    engine::GameObject* child(const char* path) const { return panel->findPath(path); }
    // Dereferences the result of child() at once, so the path must exist in the panel; a renamed
    // panel object would crash here instead of failing an expectation.
    bool shown(const char* path) const { return child(path)->activeSelf(); }
    // The question panel on screen, or null.
    engine::GameObject* asked() const {
        // Goes on through all the direct children after a match, so a second visible question is
        // reported. The check is an EXPECT because the ASSERT macros cannot be used in a function
        // that returns a value.
        engine::GameObject* found = nullptr;
        for (auto& q : quiz->gameObject().children())
            if (q->activeSelf()) {
                EXPECT_EQ(found, nullptr) << "two questions shown at once";
                found = q.get();
            }
        return found;
    }
    // Null both when no question is on screen and when the question has no child of that name, as
    // with AnswerWrong3 on a question with two wrong answers.
    engine::GameObject* answer(const std::string& name) const {
        engine::GameObject* q = asked();
        return q ? q->findChild(name) : nullptr;
    }
    // The ASSERT leaves only this helper, not the calling test, which goes on after a missing
    // button has been reported.
    void click(const std::string& name) {
        engine::GameObject* b = answer(name);
        ASSERT_NE(b, nullptr) << name << " is not on the question shown";
        b->getComponent<engine::Button>()->click();
    }
    // Needs a question on screen that has the named button, since neither lookup is checked for
    // null.
    engine::Color colour(const std::string& name) const {
        return answer(name)->getComponent<engine::Image>()->color;
    }
    std::string label() const { return quiz->QuestionLabel->text; }
    void run(float seconds) { eng->runFor(seconds, kFrame); }

    // Answers the questions of a run correctly, from the one shown to the last.
    void answerAllCorrectly() {
        // Ends by itself: after a right answer the question is hidden, and only pressing Next on
        // TrueMenu brings up another. After the last answer TrueMenu stays hidden, so asked()
        // returns null.
        while (asked()) {
            click("AnswerRight");
            // Just past the 0.3 s for which a right answer's result is held back; a shorter run
            // would find the question still up and click it again.
            run(0.35f);
            if (shown("TrueMenu")) child("TrueMenu/Next")->getComponent<engine::Button>()->click();
        }
    }

    engine::GameObject* canvas = nullptr;
    engine::GameObject* panel = nullptr;
    TestSystem* quiz = nullptr;
};

// Compares channel by channel, so a failure shows which part of the colour is off and, through the
// added text, which button and moment it belongs to.
void expectColour(engine::Color c, float r, float g, float b, float a, const std::string& what) {
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}

// ------------------------------------------------------------------------------- the question pool

TEST_F(QuizTest, ThePoolHoldsThirtyOrMoreQuestionsEachWithOneRightAndTwoOrThreeWrongAnswers) {
    // No frame has run in this test, so this is the pool as it was authored, before any draw.
    const auto& pool = quiz->gameObject().children();
    EXPECT_GE(pool.size(), 30u);
    // A run asks distinct questions, so it cannot ask more than the pool holds.
    EXPECT_LE(size_t(quiz->QuestionCount), pool.size());
    EXPECT_GE(quiz->QuestionCount, 1);
    std::set<std::string> questionTexts;
    // Collects the positions the right answer takes among the buttons, over the whole pool. A set
    // keeps each position once, so its size is the number of different places used.
    std::set<size_t> rightSlots;
    for (auto& q : pool) {
        SCOPED_TRACE(q->name);
        EXPECT_FALSE(q->activeSelf()) << "a question waits hidden until it is drawn";
        engine::GameObject* question = q->findChild("Question");
        ASSERT_NE(question, nullptr);
        const std::string asked = question->getComponent<engine::Text>()->text;
        EXPECT_TRUE(questionTexts.insert(asked).second) << "asked twice: " << asked;

        auto rights = q->getComponentsInChildren<TestSystemTrueAnswer>(true);
        auto wrongs = q->getComponentsInChildren<TestSystemFalseAnswer>(true);
        // Fatal, because the next line reads rights[0].
        ASSERT_EQ(rights.size(), 1u);
        EXPECT_EQ(rights[0]->gameObject().name, "AnswerRight");
        EXPECT_GE(wrongs.size(), 2u);
        EXPECT_LE(wrongs.size(), 3u);
        std::set<std::string> names;
        for (auto* w : wrongs) names.insert(w->gameObject().name);
        // The names must be numbered from 1 without gaps: two wrong answers named AnswerWrong1 and
        // AnswerWrong3 fail at i = 2. Other tests click AnswerWrong1 and AnswerWrong2 on whichever
        // question is drawn, so both must exist on each.
        for (size_t i = 1; i <= wrongs.size(); ++i)
            EXPECT_TRUE(names.count("AnswerWrong" + std::to_string(i))) << "AnswerWrong" << i;

        // Made anew for each question: the same answer text may appear under two questions, but
        // not twice under one.
        std::set<std::string> answers;
        size_t slot = 0;
        for (auto& b : q->children()) {
            // Children that are not buttons, such as the question's text, are passed over before
            // slot goes up, so they do not shift the positions counted.
            if (!b->getComponent<engine::Button>()) continue;
            EXPECT_NE(b->getComponent<engine::Image>(), nullptr) << b->name << " has no image to colour";
            bool right = b->getComponent<TestSystemTrueAnswer>() != nullptr;
            EXPECT_TRUE(right || b->getComponent<TestSystemFalseAnswer>()) << b->name << " answers nothing";
            if (right) rightSlots.insert(slot);
            ++slot;
            auto* t = b->getComponentInChildren<engine::Text>(true);
            ASSERT_NE(t, nullptr);
            EXPECT_FALSE(t->text.empty());
            EXPECT_TRUE(answers.insert(t->text).second) << "offered twice: " << t->text;
        }
        // The answers were gathered by component and the slots by counting buttons, so the two
        // totals agree only if no button lacks an answer and no answer sits outside the buttons.
        // Three wrong answers need four buttons.
        EXPECT_EQ(slot, 1 + wrongs.size()) << "every button of a question is an answer";
    }
    // A player should not learn that the right answer is always in one place.
    EXPECT_GE(rightSlots.size(), 3u);
}

// Notes each authored English text first, then switches through the languages and measures what
// each label shows against its own rect.
TEST_F(QuizTest, EveryTextOfThePanelHasARowInEveryLanguageAndFitsItsRect) {
    auto* d = eng->createObject("Dil")->addComponent<game::Dil>();
    ASSERT_TRUE(d->ProcessCSV());
    ASSERT_EQ(d->languageCount(), kLanguages);
    std::vector<engine::Text*> texts = panel->getComponentsInChildren<engine::Text>(true);
    std::map<engine::Text*, std::string> authored;
    for (auto* t : texts) {
        // Texts flagged dynamic never enter the map, so they are neither looked up in the table
        // nor measured below.
        if (t->dynamic) continue;
        authored[t] = t->text;
        const game::Dil::Row* row = d->rowFor(t->text);
        // Finding a row is not enough: its first column must match the authored text exactly, so a
        // near match does not pass.
        EXPECT_TRUE(row && (*row)[0] == t->text) << "\"" << t->text << "\" has no row of its own";
    }
    EXPECT_GT(authored.size(), 150u);

    engine::gl::TextMeasure measure;
    std::string why;
    ASSERT_TRUE(measure.init(&why)) << why;
    for (int k = 0; k < kLanguages; ++k) {
        // Empties the log before each switch, so a "HATA" found afterwards comes from this
        // language and not from an earlier one.
        engine::log::clearHistory();
        d->SetLang(k);
        EXPECT_FALSE(logged("HATA")) << "language " << k;
        for (auto& [t, english] : authored) {
            EXPECT_FALSE(t->text.empty());
            engine::UiRect r = engine::RectTransform::rectOf(t->gameObject());
            // The width is cut to a whole number, so 120.6 is measured as 120, and raised to at
            // least 1 for an empty rect. The comparisons below still use the real rect, so a label
            // in an empty rect fails.
            auto size = measure.measure(t->text, t->fontSize, std::max(int(r.w), 1), t->alignment);
            EXPECT_LE(size.width, r.w) << "language " << k << ": \"" << t->text << "\" at " << t->fontSize;
            EXPECT_LE(size.height, r.h) << "language " << k << ": \"" << t->text << "\" at " << t->fontSize;
        }
    }
    // After the other languages have been shown, each label must come back to exactly its authored
    // text, which shows that no switch lost track of which row a label belongs to.
    d->SetLang(0);
    for (auto& [t, english] : authored) EXPECT_EQ(t->text, english);
}

// ----------------------------------------------------------------------------------------- a run

TEST_F(QuizTest, EachRunAsksQuestionCountDistinctQuestionsInAFreshOrder) {
    frames(1);
    // Fatal, because the literals below, such as "1 / 10", hold only for a run of ten.
    ASSERT_EQ(quiz->QuestionCount, 10);
    std::vector<std::vector<engine::GameObject*>> runs;
    for (int r = 0; r < 3; ++r) {
        // The first pass looks at the run that the first frame drew; the later ones call StartTest
        // and read the result at once, without another frame.
        if (r > 0) quiz->StartTest();
        std::vector<engine::GameObject*> drawn;
        // Keeps plain pointers as identities, so the order of one run can be compared with that of
        // the next.
        for (auto& q : quiz->questions) drawn.push_back(q.get());
        ASSERT_EQ(drawn.size(), 10u);
        EXPECT_EQ(std::set<engine::GameObject*>(drawn.begin(), drawn.end()).size(), 10u);
        // Drawn questions must stay children of the quiz object, since asked() looks only there.
        for (auto* q : drawn) EXPECT_EQ(q->parent(), &quiz->gameObject());
        EXPECT_EQ(asked(), drawn[0]);
        EXPECT_EQ(label(), "1 / 10");
        runs.push_back(drawn);
    }
    // The order counts, not just the choice. Even a pool of 30 has 30 x 29 x ... x 21, about
    // 10^14, ordered draws of ten, so two equal runs in a row would mean the draw is not fresh.
    EXPECT_NE(runs[0], runs[1]);
    EXPECT_NE(runs[1], runs[2]);
}

TEST_F(QuizTest, AFullRunOfRightAnswersCountsUpAndWinsOnTheLastWithoutTheCorrectPanel) {
    frames(1);
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(label(), std::to_string(i) + " / 10");
        EXPECT_TRUE(quiz->QuestionLabel->gameObject().activeSelf());
        expectColour(colour("AnswerRight"), 0, 0, 0, 0.4f, "resting");
        click("AnswerRight");
        expectColour(colour("AnswerRight"), 0, 1, 0, 0.4f, "clicked right");
        // The two runs add up to 0.35 s and so bracket the 0.3 s delay: still asked at 0.25 s,
        // gone at 0.35 s.
        run(0.25f);
        EXPECT_NE(asked(), nullptr) << "the result waits 0.3 s";
        run(0.1f);
        EXPECT_EQ(asked(), nullptr);
        EXPECT_FALSE(quiz->QuestionLabel->gameObject().activeSelf());
        if (i < 10) {
            EXPECT_TRUE(shown("TrueMenu"));
            EXPECT_FALSE(shown("WinMenu"));
            // Next takes effect within the click: the loop reads the new label and the resting
            // colour straight away, with no frame in between.
            child("TrueMenu/Next")->getComponent<engine::Button>()->click();
            EXPECT_FALSE(shown("TrueMenu"));
        }
    }
    EXPECT_TRUE(shown("WinMenu"));
    EXPECT_FALSE(shown("TrueMenu")) << "the last right answer wins; there is no next question";
    EXPECT_FALSE(shown("FalseMenu"));
}

TEST_F(QuizTest, AWrongAnswerShowsTheRightOneInGreenForThreeSecondsThenTheFailedPanel) {
    frames(1);
    // Remembered so that the check at 2.95 s can tell that this very question is still up, not
    // merely some question.
    engine::GameObject* q = asked();
    ASSERT_NE(q, nullptr);
    click("AnswerWrong1");
    expectColour(colour("AnswerWrong1"), 1, 0, 0, 0.4f, "the wrong answer clicked");
    expectColour(colour("AnswerRight"), 0, 1, 0, 0.4f, "the right answer shown");
    expectColour(colour("AnswerWrong2"), 0, 0, 0, 0.4f, "the other wrong answer");
    // A result is pending: the other buttons do nothing now.
    click("AnswerWrong2");
    // The riskiest click to let through: if it counted, TrueMenu would open after 0.3 s, which the
    // check at 2.95 s rules out.
    click("AnswerRight");
    expectColour(colour("AnswerWrong2"), 0, 0, 0, 0.4f, "a click while waiting");
    run(2.95f);
    EXPECT_EQ(asked(), q);
    EXPECT_FALSE(shown("FalseMenu"));
    EXPECT_FALSE(shown("TrueMenu")) << "the click on the right answer while waiting counted";
    run(0.1f);
    EXPECT_TRUE(shown("FalseMenu"));
    EXPECT_EQ(asked(), nullptr);
    EXPECT_FALSE(shown("TrueMenu"));
    EXPECT_FALSE(shown("WinMenu"));
    EXPECT_FALSE(quiz->QuestionLabel->gameObject().activeSelf());
    EXPECT_FALSE(quiz->waiting);

    // Trying again starts a new run with the buttons at rest.
    child("FalseMenu/TryAgain")->getComponent<engine::Button>()->click();
    EXPECT_FALSE(shown("FalseMenu"));
    ASSERT_NE(asked(), nullptr);
    EXPECT_EQ(label(), "1 / 10");
    // Looks at the question now on screen, whichever the draw put first, and skips children
    // without an image.
    for (auto& b : asked()->children())
        if (auto* im = b->getComponent<engine::Image>()) expectColour(im->color, 0, 0, 0, 0.4f, b->name);
}

TEST_F(QuizTest, TryingAgainWhileAResultIsPendingDropsThatResult) {
    frames(1);
    // The old failure would come due at 3.0 s. The new run's answer is clicked at 2.8 s and
    // resolves at 3.1 s, so at 3.0 s a result is pending again and a leftover timer could pass for
    // it. The check comes at 3.15 s.
    click("AnswerWrong1");
    quiz->StartTest();
    engine::GameObject* fresh = asked();
    ASSERT_NE(fresh, nullptr);
    // The new run's first answer is pending when the old run's failure would have come due.
    run(2.8f);
    EXPECT_EQ(asked(), fresh);
    click("AnswerRight");
    run(0.35f);
    EXPECT_FALSE(shown("FalseMenu")) << "the old run's failure landed in the new run";
    EXPECT_TRUE(shown("TrueMenu"));
}

TEST_F(QuizTest, AWinPaysGoldAndPearlsTimesTheRatesOnceAndShowsTheBaseAmounts) {
    game::Database& db = game::Database::Instance();
    db.Gold(500);
    db.Pearl(7);
    db.GoldRate(2);
    db.PearlRate(3);
    // Base amounts for this test, set before the first frame. With the rates above, one win is
    // worth 100 x 2 = 200 gold and 2 x 3 = 6 pearls.
    quiz->Gold = 100;
    quiz->Pearl = 2;
    frames(1);
    for (int i = 0; i < 9; ++i) {
        click("AnswerRight");
        run(0.35f);
        child("TrueMenu/Next")->getComponent<engine::Button>()->click();
    }
    EXPECT_EQ(db.Gold(), 500) << "nothing is paid before the last answer";
    // A double tap on the last answer, and its result run by hand once more: one win, one payment.
    click("AnswerRight");
    click("AnswerRight");
    run(0.35f);
    ASSERT_TRUE(shown("WinMenu"));
    // Calls the result steps directly, with no answer clicked since the win. Neither may pay again
    // or leave the won panel.
    quiz->TrueAnswer();
    quiz->NextQuestion();
    run(1.0f);
    EXPECT_TRUE(shown("WinMenu"));
    EXPECT_FALSE(shown("TrueMenu")) << "a result without a click moved the quiz on";
    EXPECT_EQ(db.Gold(), 500 + 100 * 2);
    EXPECT_EQ(db.Pearl(), 7 + 2 * 3);
    // Reads the preference store itself, so the new balances are known to be written and not only
    // held by the Database.
    EXPECT_EQ(store->getInt("Gold"), 700);
    EXPECT_EQ(store->getInt("Pearl"), 13);
    // The panel shows the amounts before the rates, 100 and 2, not the 200 and 6 that were paid.
    EXPECT_EQ(child("WinMenu/Gain")->getComponent<engine::Text>()->text, "100");
    EXPECT_EQ(child("WinMenu/Gain2")->getComponent<engine::Text>()->text, "2");
    EXPECT_EQ(asked(), nullptr);

    // Every won run pays; a lost one does not.
    child("WinMenu/TryAgain")->getComponent<engine::Button>()->click();
    click("AnswerWrong1");
    run(3.1f);
    EXPECT_EQ(db.Gold(), 700);
    quiz->StartTest();
    answerAllCorrectly();
    EXPECT_TRUE(shown("WinMenu"));
    // The second win adds the same again: 700 + 200 gold and 13 + 6 pearls. The lost run in
    // between added nothing.
    EXPECT_EQ(db.Gold(), 900);
    EXPECT_EQ(db.Pearl(), 19);
}

TEST_F(QuizTest, AWinThatCannotBeSavedPaysNeitherBalance) {
    const std::string path = testing_support::uniqueTempPath("stopline-quiz", ".db");
    // Opens the file and makes it the engine's store, then drops the Database so that the next
    // Instance() is built on the new store. The caller owns the returned store and must keep it
    // alive while the engine uses it; null means the file did not open.
    auto open = [&] {
        auto disk = engine::PreferenceStore::open(path).store;
        if (disk) {
            eng->provideExternal<engine::PreferenceStore>(*disk);
            game::Database::DestroyInstance();
        }
        return disk;
    };
    {
        // Lives only in this block, so the file is closed again before writes to it are made to
        // fail.
        auto disk = open();
        ASSERT_TRUE(disk);
        game::Database::Instance();  // the first-run defaults, on disk
    }
    // The pearls are written after the gold: a full disk there must take the gold back too.
    ASSERT_TRUE(testing_support::refuseWritesOf(path, "Pearl"));
    auto disk = open();
    ASSERT_TRUE(disk);
    game::Database& db = game::Database::Instance();
    // Read from the file before the run, so the test does not depend on what the first-run
    // defaults are.
    const int gold = db.Gold(), pearl = db.Pearl();
    frames(1);
    answerAllCorrectly();
    // A failed save does not change the outcome the player sees; it shows only in the balances and
    // the log.
    EXPECT_TRUE(shown("WinMenu"));
    EXPECT_EQ(db.Gold(), gold);
    EXPECT_EQ(db.Pearl(), pearl);
    EXPECT_TRUE(logged("quiz reward could not be saved"));
    // The order matters: the engine goes back to the fixture's store and the Database is dropped
    // before the disk store is destroyed, so neither is left using a dead store. The file is
    // removed once it is closed.
    eng->provideExternal<engine::PreferenceStore>(*store);
    game::Database::DestroyInstance();
    disk.reset();
    std::filesystem::remove(path);
}

// ------------------------------------------------------------------------------------------ Shuffle

TEST(QuizShuffle, LeavesShortListsAloneAndReachesEveryOrderOfThree) {
    // The fixed seed makes the counts below the same on each run, so the limits cannot fail now
    // and then by chance.
    engine::Random random(99);
    std::vector<int> none, one{5};
    TestSystem::Shuffle(none, random);
    TestSystem::Shuffle(one, random);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(one, std::vector<int>{5});
    // Every order, the untouched one included (a swap that never picks its own place misses it).
    std::map<std::vector<int>, int> seen;
    // 600 shuffles over 3! = 6 orders give about 100 each. The standard deviation is about 9, so
    // the limits of 60 and 140 leave a fair shuffle ample room, while one that favours some orders
    // strongly falls outside.
    for (int i = 0; i < 600; ++i) {
        std::vector<int> v{1, 2, 3};
        TestSystem::Shuffle(v, random);
        ++seen[v];
    }
    EXPECT_EQ(seen.size(), 6u);
    for (auto& [order, n] : seen) {
        EXPECT_GT(n, 60) << "orders should come about equally often";
        EXPECT_LT(n, 140);
    }
}

}  // namespace
