#pragma once
// The main panel's own buttons: the exit dialog, the store links, the settings panel, the adverts
// (an interstitial, a rewarded advert that pays gold) and the three ways of steering the bus. The steering
// mode lives in the vehicle input's global setting only, so it holds for every later level until the game
// quits.
#include <string>

#include "platform/core/behaviour.h"

namespace game {

class MainPanel : public engine::Behaviour {
    ENGINE_COMPONENT(MainPanel)
public:
    engine::Ref<engine::GameObject> menu;
    engine::Ref<engine::GameObject> exit;
    engine::Ref<engine::GameObject> settings;
    // Settings: the store page is the prefix followed by the application's identifier.
    std::string storePagePrefix = "https://stopline.game/store/";
    std::string moreGamesLink = "https://stopline.game/games";

    void ShowAd();
    // Asks for an interstitial only: the button shows the dialog itself, so the player meets the
    // advert first and the dialog once it closes.
    void game_exit();
    void yes();
    void no();
    void RateUs();
    void MoreGames();
    // The argument is not read: this button's advert always pays "Gold".
    void rewardCash(const std::string& _reward);
    void setting_game();
    void Settings_cancel();
    void stering_controller();
    void tilt_controller();
    void arrow_controller();
};

}  // namespace game
