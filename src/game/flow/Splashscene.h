#pragma once
// The splash timer: after four seconds the scene that follows the splash in the build list loads.
#include "platform/core/behaviour.h"

namespace game {

class Splashscene : public engine::Behaviour {
    ENGINE_COMPONENT(Splashscene)
public:
    void onStart() override;
    void ChangeScene();
};

// The second splash form: a task that waits three seconds of game time, then loads list position 1.
class SplashPanel : public engine::Behaviour {
    ENGINE_COMPONENT(SplashPanel)
public:
    void onStart() override;

private:
    engine::Task changeScene();
};

}  // namespace game
