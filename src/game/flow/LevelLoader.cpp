#include "game/flow/LevelLoader.h"

#include <cmath>

#include "game/ads/AdCalls.h"
#include "game/analytics/AnalyticsReport.h"
#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/data/PreferenceArray.h"
#include "game/flow/LoadScene.h"
#include "game/level/StartPointScript.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/input/input.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(LevelLoader, "LevelLoader", "") {
    t.field("LoadingScreen", &LevelLoader::LoadingScreen);
    t.field("percent", &LevelLoader::percent);
    t.field("loadingBar", &LevelLoader::loadingBar);
    t.field("firstVolume", &LevelLoader::firstVolume);
    t.field("PausePanel", &LevelLoader::PausePanel);
    t.field("MuteButton", &LevelLoader::MuteButton);
    t.field("UnmuteButton", &LevelLoader::UnmuteButton);
    t.method("OpenLevel", &LevelLoader::OpenLevel);
    t.method("Restart", &LevelLoader::Restart);
    t.method("NextLevel", &LevelLoader::NextLevel);
    t.method("GoToMainMenu", &LevelLoader::GoToMainMenu);
    t.method("Pause", &LevelLoader::Pause);
    t.method("Resume", &LevelLoader::Resume);
    t.method("Mute", &LevelLoader::Mute);
    t.method("Unmute", &LevelLoader::Unmute);
    t.method("SetQuality", &LevelLoader::SetQuality);
    t.method("DoubleReward", &LevelLoader::DoubleReward);
}

namespace {
const char* const kLevelScene = "1-ASIL BOLUM";

bool levelRunning() {
    auto* level = StartPointScript::activeScript.get();
    return level && level->running();
}
}  // namespace

void LevelLoader::onStart() {
    if (auto* bar = loadingBar.get()) bar->setFillAmount(0.0f);
    engine().time().setTimeScale(1);
    // Set again through the setter, so that the stored quality takes effect in this scene.
    Database& db = Database::Instance();
    db.QualityLevel(db.QualityLevel());
}

void LevelLoader::onUpdate() {
    engine::GameObject* screen = LoadingScreen.get();
    if (screen && screen->activeSelf() && sceneLoadingOperation) {
        if (sceneLoadingOperation->failed()) {
            // Nothing will replace the level: take the overlay away rather than leave it up for good.
            engine::log::error("LevelLoader: ", sceneLoadingOperation->sceneName(), " could not be loaded");
            sceneLoadingOperation.reset();
            screen->setActive(false);
            return;
        }
        engine::Image* bar = loadingBar.get();
        float fill = bar ? bar->fillAmount() : 1.0f;
        if (bar && fill <= 1.0f) {
            bar->setFillAmount(fill + sceneLoadingOperation->progress());
            fill = bar->fillAmount();
        }
        if (fill == 1.0f && !sceneLoadingOperation->allowSceneActivation()) {
            sceneLoadingOperation->setAllowSceneActivation(true);
            // The menu must not come up frozen and silent because the level was left from its pause;
            // the level itself is gone at the end of this frame.
            if (paused_) {
                engine().time().setTimeScale(1);
                engine::AudioListener::setVolume(firstVolume);
                paused_ = false;
            }
        }
        if (auto* t = percent.get()) t->text = std::to_string(std::lround(fill * 99.0f));
        return;
    }
    if (PausePanel.get() && engine::Input::of(engine()).getKeyDown(engine::Key::Escape)) {
        if (paused_)
            Resume();
        else if (levelRunning())
            Pause();
    }
}

void LevelLoader::OpenLevel(const std::string& level) {
    ReportEvent("Start Level" + level);
    engine::log::info("LevelLoader: opening level ", level);
    Prefs().setString("LoadingLevel", level);
    // Every level, missions and free maps alike, is played in the one level scene.
    LoadScene::SceneName = kLevelScene;
    engine().loadScene("LoadingScene");
}

void LevelLoader::Restart() {
    engine::AudioListener::setVolume(1);
    firstVolume = 1;
    engine().time().setTimeScale(1);
    paused_ = false;
    // "LoadingLevel" is unchanged, so the same level starts again.
    engine().loadScene(kLevelScene);
}

void LevelLoader::NextLevel() {
    int n = GameConfigs::GetLevelID(Prefs().getString("LoadingLevel")) + 1;
    Prefs().setFloat("ModeLevel", float(n));
    engine::log::info("levelID ", n);
    // The mode hint names the group of the following level: 1-20, 21-35, 36-50.
    if (n <= 19)
        GameConfigs::SetMode = 1;
    else if (n <= 34)
        GameConfigs::SetMode = 2;
    else if (n <= 49)
        GameConfigs::SetMode = 3;
    Prefs().setInt("Nxt1", 10);
    if (n != 0 && size_t(n) < GameConfigs::Levels.size() &&
        Database::Instance().CheckLevel(GameConfigs::Levels[size_t(n)]))
        OpenLevel(GameConfigs::Levels[size_t(n)]);
    // Requested last, the level scene is the load that happens: with the following level recorded
    // by OpenLevel it starts that level, otherwise the current one again.
    engine().loadScene(kLevelScene);
}

void LevelLoader::GoToMainMenu() {
    // A second press while the menu loads would start a second load behind the same overlay.
    if (auto* screen = LoadingScreen.get(); screen && screen->activeSelf()) return;
    sceneLoadingOperation = engine().loadSceneAsync(GetMainMenuScene());
    sceneLoadingOperation->setAllowSceneActivation(false);
    if (auto* screen = LoadingScreen.get()) {
        screen->setActive(true);
    } else {
        // Without an overlay there is no bar to wait for.
        sceneLoadingOperation->setAllowSceneActivation(true);
    }
}

std::string LevelLoader::GetMainMenuScene() const { return GameConfigs::MainMenuScene; }

std::string LevelLoader::GetScene(const std::string& level) {
    return level.find("FunMap") != std::string::npos ? "MEGA UPDATE" : kLevelScene;
}

void LevelLoader::Pause() {
    // A second pause would save the silenced volume as the one to restore.
    if (paused_) return;
    paused_ = true;
    engine().time().setTimeScale(0);
    firstVolume = engine::AudioListener::volume();
    engine::AudioListener::setVolume(0);
    if (auto* panel = PausePanel.get()) panel->setActive(true);
    showSoundButtons();
    if (auto* ads = AdCalls::instance.get()) ads->Display_Video();
}

void LevelLoader::Resume() {
    paused_ = false;
    engine().time().setTimeScale(1);
    engine::AudioListener::setVolume(firstVolume);
    if (auto* panel = PausePanel.get()) panel->setActive(false);
}

void LevelLoader::Mute() {
    engine::AudioListener::setVolume(0);
    firstVolume = 0;
    showSoundButtons();
}

void LevelLoader::Unmute() {
    // A paused game stays silent: the sound comes back with Resume.
    if (!paused_) engine::AudioListener::setVolume(1);
    firstVolume = 1;
    showSoundButtons();
}

void LevelLoader::showSoundButtons() {
    bool soundOn = firstVolume > 0;
    if (auto* b = MuteButton.get()) b->setActive(soundOn);
    if (auto* b = UnmuteButton.get()) b->setActive(!soundOn);
}

void LevelLoader::SetQuality(int index) { Database::Instance().QualityLevel(index); }

// What the reward pays is decided where it is applied: the win panel's RewardCallback.
void LevelLoader::DoubleReward() {
    if (auto* ads = AdCalls::instance.get()) ads->RewardVideo("2x");
}

}  // namespace game
