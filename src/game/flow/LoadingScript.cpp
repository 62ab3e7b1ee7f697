#include "game/flow/LoadingScript.h"

#include <cmath>

#include "game/data/GameConfigs.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(LoadingScript, "LoadingScript", "") {
    t.field("loadingBar", &LoadingScript::loadingBar);
    t.field("percent", &LoadingScript::percent);
    t.field("LevelIndex", &LoadingScript::LevelIndex);
    t.method("LevelIndexSelect", &LoadingScript::LevelIndexSelect);
    t.method("FreeMapIndexSelect", &LoadingScript::FreeMapIndexSelect);
    t.method("OpenLevel", &LoadingScript::OpenLevel);
    t.method("OpenFreeMap", &LoadingScript::OpenFreeMap);
    t.method("CheckADS", &LoadingScript::CheckADS);
    t.method("ShowAds", &LoadingScript::ShowAds);
}

void LoadingScript::onStart() {
    if (auto* bar = loadingBar.get()) bar->setFillAmount(0.0f);
}

void LoadingScript::LevelIndexSelect(int index) {
    LevelIndex = index;
    OpenLevel();
}

void LoadingScript::FreeMapIndexSelect(int index) {
    LevelIndex = index;
    OpenFreeMap();
}

void LoadingScript::OpenLevel() { open(GameConfigs::Levels, GameConfigs::Scenes, "level"); }
void LoadingScript::OpenFreeMap() { open(GameConfigs::FreeMaps, GameConfigs::FreeMapScenes, "free map"); }

void LoadingScript::open(const std::vector<std::string>& names, const std::vector<std::string>& scenes,
                         const char* what) {
    // An index outside either table has no scene to load: the panel stays idle rather than waiting
    // for a load that never starts.
    size_t i = size_t(LevelIndex - 1);
    if (LevelIndex < 1 || i >= names.size() || i >= scenes.size()) {
        engine::log::warn("LoadingScript: no scene for ", what, " index ", LevelIndex, "; nothing loaded");
        return;
    }
    Prefs().setString("LoadingLevel", names[i]);
    sceneLoadingOperation = engine().loadSceneAsync(scenes[i]);
    sceneLoadingOperation->setAllowSceneActivation(false);
    OnLoad = true;
}

void LoadingScript::onUpdate() {
    if (!OnLoad) return;
    // A scene that cannot be built never fills the bar or switches: back to the menu, as the loading
    // scene does, rather than leave the player in front of a bar that waits for good.
    if (sceneLoadingOperation->failed()) {
        engine::log::error("LoadingScript: ", sceneLoadingOperation->sceneName(),
                           " could not be loaded; back to the menu");
        OnLoad = false;
        engine().loadScene(GameConfigs::MainMenuScene);
        return;
    }
    engine::Image* bar = loadingBar.get();
    float fill = bar ? bar->fillAmount() : 0.0f;
    if (fill <= 1.0f && bar) {
        bar->setFillAmount(fill + sceneLoadingOperation->progress());
        fill = bar->fillAmount();
    }
    if (fill == 1.0f) {
        wait_limit += time().deltaTime();
        if (wait_limit > 7.0f) sceneLoadingOperation->setAllowSceneActivation(true);
    }
    if (auto* text = percent.get()) text->text = std::to_string(std::lround(fill * 99.0f));
}

}  // namespace game
