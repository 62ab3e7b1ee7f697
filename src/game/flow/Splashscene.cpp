/*
 * Leaves the splash by loading scene 1 after a delay. The two components work independently:
 * Splashscene uses a delayed call of 4 seconds, SplashPanel a task that waits 3.
 */
#include "game/flow/Splashscene.h"

#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(Splashscene, "Splashscene", "") { t.method("ChangeScene", &Splashscene::ChangeScene); }
ENGINE_REGISTER(SplashPanel, "SplashPanel", "") {}

void Splashscene::onStart() {
    invoke("ChangeScene", 4.0f, [this] { ChangeScene(); });
}

void Splashscene::ChangeScene() { engine().loadScene(1); }

void SplashPanel::onStart() { startTask(changeScene()); }

engine::Task SplashPanel::changeScene() {
    co_await engine::seconds(3.0f);
    engine().loadScene(1);
}

}  // namespace game
