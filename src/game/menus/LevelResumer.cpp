#include "game/menus/LevelResumer.h"

#include "game/data/Database.h"
#include "game/level/StartPointScript.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(LevelResumer, "LevelResumer", "") {
    t.field("nomoney", &LevelResumer::nomoney);
    t.field("Pearl", &LevelResumer::Pearl);
    t.method("Click", &LevelResumer::Click);
}

void LevelResumer::Click() {
    Database& db = Database::Instance();
    if (db.Pearl() < Pearl) {
        if (auto* popup = nomoney.get()) popup->setActive(true);
        return;
    }
    // No running level, nothing to resume: the pearls stay with the player.
    auto* controller = StartPointScript::activeScript.get();
    if (!controller) return;
    db.Pearl(db.Pearl() - Pearl);
    controller->ResetGame();
}

}  // namespace game
