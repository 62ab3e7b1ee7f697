#pragma once
// The level menu: the mission group panels and the free-map panel, the lock markers of every level
// button, and the purchase of a single free map.
#include <vector>

#include "platform/core/behaviour.h"

namespace game {

class LevelMenuController : public engine::Behaviour {
    ENGINE_COMPONENT(LevelMenuController)
public:
    engine::Ref<engine::GameObject> missions, missions2, missions3, freemode;
    // Element i belongs to the catalogue's level i, and free map i.
    std::vector<engine::Ref<engine::GameObject>> levelButtons;
    std::vector<engine::Ref<engine::GameObject>> FreeMapButtons;
    engine::Ref<engine::GameObject> FreeMapBuyingScreen;
    engine::Ref<engine::GameObject> FreeMapPriceText;

    void onCreate() override;

    void ShowMissions();
    void ShowMissions2();
    void ShowMissions3();
    void ShowFreemode();
    void CheckLevels();
    void FreeMapClick(int i);
    void Buy();
    void CloseFreeMapBuyingScreen();

    int lastFreeMapClickIndex() const { return last_freemap_click_index; }

private:
    int last_freemap_click_index = 0;
};

}  // namespace game
