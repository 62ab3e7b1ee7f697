/*
 * Hands StartPointScript::SkipLevel to PayPearlsForLevel, so the skip runs only if the balance
 * covers Pearl and a level is active.
 */
#include "game/menus/LevelSkipper.h"

#include "game/level/StartPointScript.h"
#include "game/menus/PaidLevelAction.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(LevelSkipper, "LevelSkipper", "") {
    t.field("nomoney", &LevelSkipper::nomoney);
    t.field("Pearl", &LevelSkipper::Pearl);
    t.method("Click", &LevelSkipper::Click);
}

void LevelSkipper::Click() { PayPearlsForLevel(Pearl, nomoney.get(), &StartPointScript::SkipLevel); }

}  // namespace game
