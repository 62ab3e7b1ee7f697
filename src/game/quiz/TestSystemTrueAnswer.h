#pragma once
// The correct answer button of a question: a click turns it green and, shortly after, the quiz
// counts the answer.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace game {

class TestSystem;

class TestSystemTrueAnswer : public engine::Behaviour {
    ENGINE_COMPONENT(TestSystemTrueAnswer)
public:
    engine::Ref<TestSystem> ts;
    engine::Ref<engine::Button> btn;
    engine::Ref<engine::Image> img;

    void onCreate() override;
    void clicked();
};

}  // namespace game
