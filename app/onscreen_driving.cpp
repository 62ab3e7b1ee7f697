#include "onscreen_driving.h"

#include "platform/vehicle/vehicle_controller.h"

namespace app {

OnScreenDriving::OnScreenDriving(engine::Engine& e, std::function<engine::Vec2()> screenSize)
    : engine_(e), screenSize_(std::move(screenSize)), controls_(e, screenSize_()) {
    // This one first, so that the controls work with this frame's size and state.
    engine_.addSystem(this);
    engine_.addSystem(&controls_);
}

OnScreenDriving::~OnScreenDriving() { engine_.removeSystem(this); }

void OnScreenDriving::onFrameStart() {
    controls_.setScreenSize(screenSize_());
    // The menu's showroom has a bus too, with its vehicle controller switched off: only a level's bus,
    // handed to the player, is driven.
    bool driving = false;
    for (auto* vc : engine_.findObjectsOfType<engine::VehicleController>())
        if (vc->isActiveAndEnabled()) {
            driving = true;
            break;
        }
    controls_.setEnabled(driving);
}

}  // namespace app
