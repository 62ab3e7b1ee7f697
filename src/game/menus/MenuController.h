#pragma once
// The menu scene's three panels (main menu, garage, level menu), one shown at a time. A switch hides
// all three, raises the target's camera flag so the camera flies to its view, and shows the target
// after the switch's delay, when the camera has arrived. At the scene's start it also applies the
// stored sound and quality and shows the first-run screen once.
#include <vector>

#include "game/menus/Menu.h"
#include "platform/core/behaviour.h"

namespace game {

class MenuController : public engine::Behaviour {
    ENGINE_COMPONENT(MenuController)
public:
    engine::Ref<Menu> menu;
    engine::Ref<engine::GameObject> mainMenu, garajMenu, levelMenu;
    float menuOpenTime = 0;
    float menuReturnTime = 0;
    float garajOpenTime = 0;
    float levelOpenTime = 0;
    std::vector<engine::Ref<engine::GameObject>> Menus;
    engine::Ref<engine::GameObject> ses;
    engine::Ref<engine::GameObject> firstScreen;

    void onStart() override;

    void OpenMainMenu();
    void ReturnMainMenu();
    void ReturnMainMenuDirectly();
    void OpenGarajMenu();
    void OpenLevelMenu();
    void CloseAll();
    void ShowDelay(int index, float time);
    void Show();
    void SetDefaults();
    void SetQuality(int index);
    void ToogleMute();
    void Exit();

    int pendingIndex() const { return _index; }

private:
    int _index = 0;
};

// The sound toggle shared by the menu and the options: flips the global listener volume between 0
// and 1 and shows the toggle's "open" icon exactly while the sound is on.
void ToggleSound(engine::GameObject* toggle);

}  // namespace game
