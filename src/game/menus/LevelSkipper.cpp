#include "game/menus/LevelSkipper.h"

#include "game/data/Database.h"
#include "game/level/StartPointScript.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(LevelSkipper, "LevelSkipper", "") {
    t.field("nomoney", &LevelSkipper::nomoney);
    t.field("Pearl", &LevelSkipper::Pearl);
    t.method("Click", &LevelSkipper::Click);
}

void LevelSkipper::Click() {
    Database& db = Database::Instance();
    if (db.Pearl() < Pearl) {
        if (auto* popup = nomoney.get()) popup->setActive(true);
        return;
    }
    // No running level, nothing to skip: the pearls stay with the player.
    auto* controller = StartPointScript::activeScript.get();
    if (!controller) return;
    db.Pearl(db.Pearl() - Pearl);
    controller->SkipLevel();
}

}  // namespace game
