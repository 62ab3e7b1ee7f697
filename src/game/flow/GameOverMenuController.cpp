/*
 * Turns the end-of-level buttons into level or scene loads. PlayAgain and NextLevel look up the
 * stored "LoadingLevel" name in the catalogue and pass a position to LevelEngine, which decides
 * whether it may open; MainMenu loads the menu scene directly. NextLevel and MainMenu also ask for
 * an interstitial, PlayAgain does not.
 */
#include "game/flow/GameOverMenuController.h"

#include "game/ads/AdCalls.h"
#include "game/data/GameConfigs.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(GameOverMenuController, "GameOverMenuController", "") {
    t.field("levelEngine", &GameOverMenuController::levelEngine);
    t.method("PlayAgain", &GameOverMenuController::PlayAgain);
    t.method("MainMenu", &GameOverMenuController::MainMenu);
    t.method("NextLevel", &GameOverMenuController::NextLevel);
}

void GameOverMenuController::PlayAgain() {
    LevelEngine* levels = levelEngine.get();
    if (!levels) return;
    std::string current = Prefs().getString("LoadingLevel");
    int id = GameConfigs::GetLevelID(current);
    // GetLevelID counts from 0 and OpenLevel from 1, so id 4 reopens position 5; -1 means the name
    // is not a mission level and is looked up among the free maps.
    if (id != -1)
        levels->OpenLevel(id + 1);
    else
        levels->OpenFreeMap(GameConfigs::GetFreeMapID(current) + 1);
}

void GameOverMenuController::NextLevel() {
    int id = GameConfigs::GetLevelID(Prefs().getString("LoadingLevel"));
    // The following level is id + 2 in 1-based terms: id 4 opens position 6. Without the -1 test a
    // free map would lead to position 1.
    if (auto* levels = levelEngine.get(); levels && id != -1 && size_t(id + 1) < GameConfigs::Levels.size())
        levels->OpenLevel(id + 2);
    showInterstitial();
}

void GameOverMenuController::MainMenu() {
    engine().loadScene(GameConfigs::MainMenuScene);
    showInterstitial();
}

void GameOverMenuController::showInterstitial() {
    if (auto* ads = AdCalls::instance.get()) ads->Display_Video();
}

}  // namespace game
