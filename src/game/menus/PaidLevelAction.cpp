#include "game/menus/PaidLevelAction.h"

#include "game/data/Database.h"
#include "game/level/StartPointScript.h"

namespace game {

void PayPearlsForLevel(int price, engine::GameObject* nomoney, void (StartPointScript::*action)()) {
    Database& db = Database::Instance();
    if (db.Pearl() < price) {
        if (nomoney) nomoney->setActive(true);
        return;
    }
    // No running level, nothing to act on: the pearls stay with the player.
    auto* controller = StartPointScript::activeScript.get();
    if (!controller) return;
    db.Pearl(db.Pearl() - price);
    (controller->*action)();
}

}  // namespace game
