/*
 * Ties the view flags to the Animator found on the same object at creation, and sets that object's
 * rectangle offsets to zero.
 */
#include "game/menus/Menu.h"

#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/ui/rect_transform.h"

namespace game {

ENGINE_REGISTER(Menu, "Menu", "") {}

void Menu::onCreate() {
    animator = gameObject().getComponent<engine::Animator>();
    if (!animator) engine::log::warn("Menu: '", gameObject().name, "' has no Animator; the camera stays put");
    if (auto* rect = gameObject().getComponent<engine::RectTransform>()) {
        rect->offsetMin = {0, 0};
        rect->offsetMax = {0, 0};
    }
}

// Without an Animator a flag reads as false, just as set() then does nothing, so callers need no
// check.
bool Menu::get(const char* parameter) const {
    auto* a = animator.get();
    return a && a->getBool(parameter);
}

void Menu::set(const char* parameter, bool v) {
    if (auto* a = animator.get()) a->setBool(parameter, v);
}

}  // namespace game
