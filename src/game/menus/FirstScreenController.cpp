/*
 * Closing switches off this screen's own object, then enables the main canvas if one is set;
 * without one, only the screen goes.
 */
#include "game/menus/FirstScreenController.h"

#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(FirstScreenController, "FirstScreenController", "") {
    t.field("mainCanvas", &FirstScreenController::mainCanvas);
    t.method("Close", &FirstScreenController::Close);
}

void FirstScreenController::Close() {
    gameObject().setActive(false);
    if (auto* canvas = mainCanvas.get()) canvas->setEnabled(true);
}

}  // namespace game
