/*
 * Shows or hides all direct children together, leaving its own object's active state alone.
 */
#include "game/level/LoseReason.h"

#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(LoseReason, "LoseReason", "") { t.field("reason", &LoseReason::reason); }

void LoseReason::Set(Reason r) {
    for (auto& child : gameObject().children()) child->setActive(r == reason);
}

}  // namespace game
