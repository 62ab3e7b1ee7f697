#include "game/menus/FunMapSeller.h"

#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/data/PreferenceArray.h"
#include "game/menus/LevelLock.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(FunMapSeller, "FunMapSeller", "") {
    t.field("nomoney", &FunMapSeller::nomoney);
    t.field("price", &FunMapSeller::price);
    t.method("Buy", &FunMapSeller::Buy);
}

void FunMapSeller::Buy() {
    Database& db = Database::Instance();
    if (db.Gold() < price) {
        if (auto* n = nomoney.get()) n->setActive(true);
        return;
    }
    {
        // The price and the maps together: a purchase cut short neither takes the gold nor half-opens.
        engine::PreferenceStore::Transaction purchase(Prefs());
        db.Gold(db.Gold() - price);
        for (const std::string& name : GameConfigs::Levels)
            if (name.find("FunMap") != std::string::npos) db.addLevel(name);
        purchase.commit();
    }
    // The map buttons open at once, not at their next check a second later.
    for (LevelLock* lock : engine().findObjectsOfType<LevelLock>()) lock->Check();
    gameObject().setActive(false);
}

}  // namespace game
