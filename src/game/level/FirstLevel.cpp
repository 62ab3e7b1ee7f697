/*
 * Sets the image's colour once in onStart; an unset object or a subtree without an image changes
 * nothing.
 */
#include "game/level/FirstLevel.h"

#include "platform/core/register.h"
#include "platform/ui/image.h"

namespace game {

ENGINE_REGISTER(FirstLevel, "FirstLevel", "") { t.field("color", &FirstLevel::color); }

void FirstLevel::onStart() {
    if (auto* root = color.get())
        if (auto* image = root->getComponentInChildren<engine::Image>())
            image->color = engine::Color::white();
}

}  // namespace game
