#include "game/menus/PaidLevelAction.h"

#include "game/data/Database.h"
#include "game/data/PreferenceArray.h"
#include "game/level/StartPointScript.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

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
    // The pearls and what the action stores (a skip opens the next level) change together.
    engine::PreferenceStore::Transaction payment(Prefs());
    db.Pearl(db.Pearl() - price);
    (controller->*action)();
    if (!payment.commit()) engine::log::error("the pearl payment could not be saved");
}

}  // namespace game
