#pragma once
// A wrong answer button of a question: a click turns it red and the question's correct answer green,
// and after a longer pause the quiz ends the run.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace game {

class TestSystem;

class TestSystemFalseAnswer : public engine::Behaviour {
    ENGINE_COMPONENT(TestSystemFalseAnswer)
public:
    engine::Ref<TestSystem> ts;
    engine::Ref<engine::Button> btn;
    engine::Ref<engine::Image> img;
    // The image of the same question's correct answer button.
    engine::Ref<engine::Image> imgTrue;

    void onCreate() override;
    void clicked();
};

}  // namespace game
