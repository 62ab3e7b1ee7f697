#pragma once
// The options overlay: two pairs of tabs, the quality buttons, the sound toggle, and the pause that
// holds game time while the overlay is open.
#include "platform/core/behaviour.h"

namespace game {

class OptionsMenuController : public engine::Behaviour {
    ENGINE_COMPONENT(OptionsMenuController)
public:
    engine::Ref<engine::GameObject> graphics, languages;
    engine::Ref<engine::GameObject> general, driving;
    engine::Ref<engine::GameObject> ses;

    void OpenGraphics();
    void OpenLanguages();
    void OpenGeneral();
    void OpenDriving();
    void SetQuality(int index);
    void Pause();
    void Resume();
    void ToogleMute();
};

}  // namespace game
