/*
 * Looks up the quiz and the question's correct answer once, on creation. A click is first reported
 * to the quiz, and colours change only if the quiz accepts it.
 */
#include "game/quiz/TestSystemFalseAnswer.h"

#include "game/quiz/TestSystem.h"
#include "game/quiz/TestSystemTrueAnswer.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(TestSystemFalseAnswer, "TestSystemFalseAnswer", "") {}

void TestSystemFalseAnswer::onCreate() {
    ts = engine().findObjectOfType<TestSystem>();
    btn = gameObject().getComponent<engine::Button>();
    img = gameObject().getComponent<engine::Image>();
    // The search starts at this button's parent, so the correct button has to be under it too. If
    // none is found, imgTrue stays empty and only this button is recoloured.
    if (auto* parent = gameObject().parent())
        if (auto* right = parent->getComponentInChildren<TestSystemTrueAnswer>(true))
            imgTrue = right->gameObject().getComponent<engine::Image>();
    if (auto* b = btn.get()) b->onClick.addListener(*this, [this] { clicked(); });
}

void TestSystemFalseAnswer::clicked() {
    TestSystem* quiz = ts.get();
    if (!quiz || !quiz->answerWrong()) return;
    if (auto* i = img.get()) i->color = quiz->wrongColour();
    if (auto* i = imgTrue.get()) i->color = quiz->rightColour();
}

}  // namespace game
