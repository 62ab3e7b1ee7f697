#pragma once
// The main panel's own buttons: the exit dialog, the store links, the settings panel and the three
// ways of steering the bus. The steering mode lives in the vehicle input's global setting only, so it
// holds for every later level until the game quits.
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

    void yes();
    void no();
    void RateUs();
    void MoreGames();
    void setting_game();
    void Settings_cancel();
    void stering_controller();
    void tilt_controller();
    void arrow_controller();
};

}  // namespace game
