#pragma once
// On the menu's camera: the three view flags, kept only as boolean parameters of the camera's own
// animation controller, whose states fly the camera to the view of each panel.
#include "platform/anim/animator.h"
#include "platform/core/behaviour.h"

namespace game {

class Menu : public engine::Behaviour {
    ENGINE_COMPONENT(Menu)
public:
    engine::Ref<engine::Animator> animator;

    void onCreate() override;

    bool IsMainMenuOpen() const { return get("IsMainMenuOpen"); }
    void IsMainMenuOpen(bool v) { set("IsMainMenuOpen", v); }
    bool IsGarajOpen() const { return get("IsGarajOpen"); }
    void IsGarajOpen(bool v) { set("IsGarajOpen", v); }
    bool IsLevelMenuOpen() const { return get("IsLevelOpen"); }
    void IsLevelMenuOpen(bool v) { set("IsLevelOpen", v); }

private:
    bool get(const char* parameter) const;
    void set(const char* parameter, bool v);
};

}  // namespace game
