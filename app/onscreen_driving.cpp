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
    controls_.setEnabled(engine_.findObjectOfType<engine::VehicleController>() != nullptr);
}

}  // namespace app
