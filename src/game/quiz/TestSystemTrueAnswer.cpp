/*
 * Passes a click on the correct answer to the quiz, and turns the button green only if the quiz
 * had no result pending.
 */
#include "game/quiz/TestSystemTrueAnswer.h"

#include "game/quiz/TestSystem.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(TestSystemTrueAnswer, "TestSystemTrueAnswer", "") {}

void TestSystemTrueAnswer::onCreate() {
    ts = engine().findObjectOfType<TestSystem>();
    btn = gameObject().getComponent<engine::Button>();
    img = gameObject().getComponent<engine::Image>();
    // Without a Button on the same object no listener is attached, and clicks go unnoticed.
    if (auto* b = btn.get()) b->onClick.addListener(*this, [this] { clicked(); });
}

void TestSystemTrueAnswer::clicked() {
    TestSystem* quiz = ts.get();
    if (!quiz || !quiz->answerCorrect()) return;
    if (auto* i = img.get()) i->color = quiz->rightColour();
}

}  // namespace game
