#pragma once
// The end-of-level menu's buttons, going through a LevelEngine: play again, next level, main menu.
#include "game/flow/LevelEngine.h"
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class GameOverMenuController : public engine::Behaviour {
    ENGINE_COMPONENT(GameOverMenuController)
public:
    engine::Ref<LevelEngine> levelEngine;

    void PlayAgain();
    void MainMenu();
    void NextLevel();

private:
    static void showInterstitial();
};

}  // namespace game
