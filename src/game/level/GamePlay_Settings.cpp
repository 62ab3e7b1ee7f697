/*
 * Polls the input mode every frame and activates the matching marker, so a mode changed elsewhere
 * shows without any notification.
 */
#include "game/level/GamePlay_Settings.h"

#include "platform/core/register.h"
#include "platform/input/mobile_input.h"

namespace game {

ENGINE_REGISTER(GamePlay_Settings, "GamePlay_Settings", "") {
    t.field("Cnt_select", &GamePlay_Settings::Cnt_select);
}

void GamePlay_Settings::onUpdate() {
    int shown;
    switch (engine::MobileInput::mode()) {
        case 1:
            shown = 0;
            break;
        case 2:
            shown = 1;
            break;
        case 0:
            shown = 2;
            break;
        default:
            return;  // an unknown mode leaves the markers as they are
    }
    // Tolerates a short list and empty entries; entries beyond the third are not touched.
    for (size_t i = 0; i < Cnt_select.size() && i < 3; ++i)
        if (auto* marker = Cnt_select[i].get()) marker->setActive(int(i) == shown);
}

}  // namespace game
