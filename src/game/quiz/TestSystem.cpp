/*
 * Runs one quiz from the draw to a win or a loss. StartTest rebuilds the pool in _questions,
 * shuffles it and copies the drawn part into questions; NextQuestion shows the panel at
 * currentIndex. An answer button calls answerCorrect or answerWrong, which sets waiting and
 * schedules the delayed result. That result hides the panels, shows the fitting menu or calls Win,
 * and clears waiting. Within a run currentIndex moves only in TrueAnswer, so NextQuestion alone
 * cannot skip a question.
 */
#include "game/quiz/TestSystem.h"

#include <algorithm>
#include <string>

#include "game/data/Database.h"
#include "game/data/PreferenceArray.h"
#include "game/quiz/TestSystemFalseAnswer.h"
#include "game/quiz/TestSystemTrueAnswer.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/image.h"

namespace game {

ENGINE_REGISTER(TestSystem, "TestSystem", "") {
    t.field("Gold", &TestSystem::Gold);
    t.field("Pearl", &TestSystem::Pearl);
    t.field("QuestionCount", &TestSystem::QuestionCount);
    t.field("trueMenu", &TestSystem::trueMenu);
    t.field("falseMenu", &TestSystem::falseMenu);
    t.field("winMenu", &TestSystem::winMenu);
    t.field("gain", &TestSystem::gain);
    t.field("gain2", &TestSystem::gain2);
    t.field("opacity", &TestSystem::opacity);
    t.field("QuestionLabel", &TestSystem::QuestionLabel);
    t.method("StartTest", &TestSystem::StartTest);
    t.method("NextQuestion", &TestSystem::NextQuestion);
}

namespace {

void show(const engine::Ref<engine::GameObject>& obj, bool on) {
    if (auto* o = obj.get()) o->setActive(on);
}

}  // namespace

void TestSystem::onStart() { StartTest(); }

void TestSystem::hideLabel() {
    if (auto* l = QuestionLabel.get()) l->gameObject().setActive(false);
}

void TestSystem::StartTest() {
    // A result still pending from the run being replaced would otherwise land in the new one.
    cancelInvoke("TrueAnswer");
    cancelInvoke("FalseAnswer");
    waiting = false;

    _questions.clear();
    for (const auto& child : gameObject().children()) _questions.emplace_back(child.get());
    show(falseMenu, false);
    show(trueMenu, false);
    show(winMenu, false);
    hideLabel();
    // Must follow the refill of _questions, the list HideAll walks; otherwise the panel of an
    // interrupted run could stay on screen.
    HideAll();
    currentIndex = 0;
    Shuffle(_questions);

    int count = QuestionCount;
    if (count < 1 || size_t(count) > _questions.size()) {
        engine::log::info("TestSystem: QuestionCount ", QuestionCount, " does not suit a pool of ",
                          _questions.size(), " questions");
        // A count below 1 becomes 1 and one above the pool becomes the pool's size: with ten
        // panels, 0 gives 1 and 25 gives 10.
        count = count < 1 ? 1 : int(_questions.size());
    }
    // The minimum matters for an empty pool, where a QuestionCount of 0 has just been raised to 1.
    // The range then stays empty and NextQuestion returns at once.
    questions.assign(_questions.begin(), _questions.begin() + std::min(size_t(count), _questions.size()));
    NextQuestion();
}

void TestSystem::NextQuestion() {
    // Past the last drawn question (after a win) there is nothing left to ask.
    if (currentIndex < 0 || size_t(currentIndex) >= questions.size()) return;
    show(trueMenu, false);
    show(questions[size_t(currentIndex)], true);
    ResetButtons();
    if (auto* l = QuestionLabel.get()) {
        l->setText(std::to_string(currentIndex + 1) + " / " + std::to_string(questions.size()));
        l->gameObject().setActive(true);
    }
}

// Panels are reused from run to run, so the green and red left by earlier clicks have to be wiped
// before a question is asked again.
void TestSystem::ResetButtons() {
    const engine::Color resting = restingColour();
    for (auto* a : gameObject().getComponentsInChildren<TestSystemTrueAnswer>())
        if (auto* im = a->gameObject().getComponent<engine::Image>()) im->color = resting;
    for (auto* a : gameObject().getComponentsInChildren<TestSystemFalseAnswer>())
        if (auto* im = a->gameObject().getComponent<engine::Image>()) im->color = resting;
}

void TestSystem::HideAll() {
    for (const auto& q : _questions) show(q, false);
}

// While waiting is set, a click on either kind of answer is refused, and the false result tells
// the button not to recolour itself. The short delay leaves the green visible before TrueAnswer
// hides the panel.
bool TestSystem::answerCorrect() {
    if (waiting) return false;
    waiting = true;
    invoke("TrueAnswer", 0.3f, [this] { TrueAnswer(); });
    return true;
}

// The delay is ten times that of a correct answer, 3.0 against 0.3, and the coloured answers stay
// in view until it ends.
bool TestSystem::answerWrong() {
    if (waiting) return false;
    waiting = true;
    invoke("FalseAnswer", 3.0f, [this] { FalseAnswer(); });
    return true;
}

void TestSystem::TrueAnswer() {
    // Only the result of a click counts, and only once: a second call cannot win (and pay) again.
    if (!waiting) return;
    HideAll();
    currentIndex += 1;
    // With three drawn questions, the third correct answer takes currentIndex from 2 to 3, which
    // equals the size and wins.
    if (size_t(currentIndex) == questions.size())
        Win();
    else
        show(trueMenu, true);
    waiting = false;
    hideLabel();
}

void TestSystem::FalseAnswer() {
    if (!waiting) return;
    // currentIndex is left where it is; StartTest sets it back to 0 for the next run.
    HideAll();
    show(falseMenu, true);
    waiting = false;
    hideLabel();
}

void TestSystem::Win() {
    show(winMenu, true);
    Database& db = Database::Instance();
    // Both balances land in the save together or not at all.
    engine::PreferenceStore::Transaction payment(Prefs());
    // The rate scales the reward and not the balance: 50 gold, a reward of 100 and a rate of 2
    // make 250.
    db.Gold(db.Gold() + Gold * db.GoldRate());
    db.Pearl(db.Pearl() + Pearl * db.PearlRate());
    if (!payment.commit()) engine::log::error("TestSystem: the quiz reward could not be saved");
    if (auto* g = gain.get()) g->setText(std::to_string(Gold));
    if (auto* g = gain2.get()) g->setText(std::to_string(Pearl));
}

}  // namespace game
