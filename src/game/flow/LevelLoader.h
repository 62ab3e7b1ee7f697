#pragma once
// Carries the player into a level, through it and out of it again: the menu's level buttons call
// OpenLevel; in the level scene its handlers are the pause menu's and the end-of-level panels'
// buttons (restart, next level, back to the menu behind its own loading screen, pause and resume,
// mute, the double-reward advert). Esc pauses and resumes a running level.
#include <memory>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/scene_loader.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

class LevelLoader : public engine::Behaviour {
    ENGINE_COMPONENT(LevelLoader)
public:
    // The overlay shown while the menu loads; it starts inactive and only GoToMainMenu shows it.
    engine::Ref<engine::GameObject> LoadingScreen;
    engine::Ref<engine::Text> percent;
    engine::Ref<engine::Image> loadingBar;
    std::shared_ptr<engine::SceneLoadOperation> sceneLoadingOperation;
    // The listener volume Resume restores.
    float firstVolume = 0;
    // The level scene's pause menu, shown by Pause and hidden by Resume; without one (the menu
    // scene) Esc does nothing. The sound buttons show the one that changes the sound as it will be
    // after the pause.
    engine::Ref<engine::GameObject> PausePanel;
    engine::Ref<engine::GameObject> MuteButton;
    engine::Ref<engine::GameObject> UnmuteButton;

    void onStart() override;
    void onUpdate() override;

    // Records `level` under "LoadingLevel" and loads "LoadingScene", which then loads the level scene.
    void OpenLevel(const std::string& level);
    void Restart();
    void NextLevel();
    void GoToMainMenu();
    std::string GetMainMenuScene() const;
    static std::string GetScene(const std::string& level);
    void Pause();
    void Resume();
    void Mute();
    void Unmute();
    void SetQuality(int index);
    void DoubleReward();
    bool CheckAds() const { return true; }

    bool paused() const { return paused_; }

private:
    void showSoundButtons();
    bool paused_ = false;
};

}  // namespace game
