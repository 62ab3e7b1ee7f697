#pragma once
// The on-screen pedals and wheel of a run: laid out on the screen size the run gives at each frame's
// start and working only while a level is played, that is while a bus's vehicle controller is on.
// Windowed play, screenshots and scripts all have them, so that a script can drive with them and a
// picture shows them.
#include <functional>

#include "platform/core/engine.h"
#include "platform/input/driving_controls.h"

namespace app {

class OnScreenDriving : public engine::EngineSystem {
public:
    // Registers itself and the controls, after the systems already there (the window's events).
    OnScreenDriving(engine::Engine& e, std::function<engine::Vec2()> screenSize);
    ~OnScreenDriving() override;
    OnScreenDriving(const OnScreenDriving&) = delete;
    OnScreenDriving& operator=(const OnScreenDriving&) = delete;

    void onFrameStart() override;
    engine::DrivingControls& controls() { return controls_; }

private:
    engine::Engine& engine_;
    std::function<engine::Vec2()> screenSize_;
    engine::DrivingControls controls_;
};

}  // namespace app
