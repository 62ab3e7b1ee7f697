#pragma once
// The driving-theory quiz. Its direct children are the question panels (the pool); each run draws
// QuestionCount of them in a fresh random order and asks them one at a time. A correct answer leads to
// trueMenu and on to the next question, a wrong one to falseMenu, which ends the run; answering every
// drawn question wins the run and pays Gold and Pearl, scaled by the player's rates.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/type_registry.h"
#include "platform/ui/text.h"

namespace game {

class TestSystem : public engine::Behaviour {
    ENGINE_COMPONENT(TestSystem)
public:
    int Gold = 0;
    int Pearl = 0;
    int QuestionCount = 0;
    engine::Ref<engine::GameObject> trueMenu;
    engine::Ref<engine::GameObject> falseMenu;
    engine::Ref<engine::GameObject> winMenu;
    engine::Ref<engine::Text> gain;
    engine::Ref<engine::Text> gain2;
    float opacity = 0.6f;
    std::vector<engine::Ref<engine::GameObject>> questions;
    std::vector<engine::Ref<engine::GameObject>> _questions;
    int currentIndex = 0;
    bool waiting = false;
    engine::Ref<engine::Text> QuestionLabel;

    void onStart() override;

    // Handlers: a new run (also "try again"), and the next question (the button on trueMenu).
    void StartTest();
    void NextQuestion();
    // The delayed results of a click, scheduled under these names by the answer buttons.
    void TrueAnswer();
    void FalseAnswer();
    void ResetButtons();
    void HideAll();
    void Win();

    // Called by the answer buttons: false when a result is already pending, so the click is ignored.
    bool answerCorrect();
    bool answerWrong();

    // The looks of the answer buttons; opacity comes off every alpha.
    engine::Color restingColour() const { return {0, 0, 0, 1.0f - opacity}; }
    engine::Color rightColour() const { return {0, 1, 0, 1.0f - opacity}; }
    engine::Color wrongColour() const { return {1, 0, 0, 1.0f - opacity}; }

    // Fisher-Yates from the back.
    template <class T>
    static void Shuffle(std::vector<T>& list, engine::Random& random) {
        int n = int(list.size());
        while (n > 1) {
            int r = random.range(0, n);
            n -= 1;
            using std::swap;
            swap(list[size_t(r)], list[size_t(n)]);
        }
    }
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        Shuffle(list, engine::currentEngine().random());
    }

private:
    void hideLabel();
};

}  // namespace game
