#include "game/flow/LoadScene.h"

#include <algorithm>

#include "game/ads/AdCalls.h"
#include "game/data/GameConfigs.h"
#include "platform/core/log.h"
#include "platform/core/register.h"

namespace game {

std::string LoadScene::SceneName = "1-ASIL BOLUM";

ENGINE_REGISTER(LoadScene, "LoadScene", "") {
    t.field("ProgressText", &LoadScene::ProgressText);
    t.field("loadingslider", &LoadScene::loadingslider);
    t.field("Loadingtext", &LoadScene::Loadingtext);
    t.method("ContinueLoadScene", &LoadScene::ContinueLoadScene);
}

void LoadScene::onStart() { startTask(LoadYourAsyncScene()); }

engine::Task LoadScene::LoadYourAsyncScene() {
    asyncLoad = engine().loadSceneAsync(SceneName);
    asyncLoad->setAllowSceneActivation(false);
    while (true) {
        if (asyncLoad->isDone()) {
            // A scene that cannot be built would leave the player on this screen for good.
            if (asyncLoad->failed()) {
                engine::log::error("LoadScene: ", SceneName, " could not be loaded; back to the menu");
                engine().loadScene(GameConfigs::MainMenuScene);
            }
            co_return;
        }
        // Float throughout: the progress is a float and 0.9 must compare as the float it is.
        float progress = asyncLoad->progress();
        float p = std::clamp(progress / 0.9f, 0.0f, 1.0f);
        if (auto* text = ProgressText.get()) text->text = std::to_string(int(p * 100.0f)) + " %";
        if (auto* slider = loadingslider.get()) slider->setValue(p);
        // One interstitial half-way. Asking again every frame would replace the interstitial that
        // is loading, or put a second advert over the one that is showing.
        if (progress >= 0.5f && !adRequested_)
            if (auto* ads = AdCalls::instance.get()) {
                adRequested_ = true;
                ads->Display_Video();
            }
        if (progress >= 0.9f) {
            if (auto* caption = Loadingtext.get()) caption->setActive(false);
            asyncLoad->setAllowSceneActivation(true);
        }
        co_await engine::nextFrame();
    }
}

}  // namespace game
