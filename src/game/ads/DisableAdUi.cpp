#include "game/ads/DisableAdUi.h"

#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(DisableAdUi, "DisableAdUi", "") {}

void DisableAdUi::onEnable() {
    // Enabled again before it went: the overlay stays its full time from now.
    cancelInvoke("Disable");
    invoke("Disable", 0.95f, [this] { gameObject().setActive(false); });
}

}  // namespace game
