/*
 * Hands its price, its popup and StartPointScript::ResetGame to PayPearlsForLevel, which checks
 * the balance before the reset runs on the active level.
 */
#include "game/menus/LevelResumer.h"

#include "game/level/StartPointScript.h"
#include "game/menus/PaidLevelAction.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(LevelResumer, "LevelResumer", "") {
    t.field("nomoney", &LevelResumer::nomoney);
    t.field("Pearl", &LevelResumer::Pearl);
    t.method("Click", &LevelResumer::Click);
}

void LevelResumer::Click() { PayPearlsForLevel(Pearl, nomoney.get(), &StartPointScript::ResetGame); }

}  // namespace game
