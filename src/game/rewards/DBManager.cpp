/*
 * Turns button presses into changes of the player's save. The handlers reach it through
 * database(), so none of them depends on onStart having run. The social gifts share one routine,
 * which is told by its arguments which flag to use. Changes that belong together, such as a flag
 * with its gold or a whole list of unlocks, are committed as one transaction, and a failed commit
 * is logged.
 */
#include "game/rewards/DBManager.h"

#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"

namespace game {

engine::Ref<DBManager> DBManager::instance;

ENGINE_REGISTER(DBManager, "DBManager", "") {
    t.field("fg_facebook", &DBManager::fg_facebook);
    t.field("fg_twitter", &DBManager::fg_twitter);
    t.field("fg_anotherGame", &DBManager::fg_anotherGame);
    t.field("nextcall", &DBManager::nextcall);
    t.method("AddLevel", &DBManager::AddLevel);
    t.method("GiftFacebook", &DBManager::GiftFacebook);
    t.method("GiftTwitter", &DBManager::GiftTwitter);
    t.method("GiftAnotherGame", &DBManager::GiftAnotherGame);
    t.method("GiveGold", &DBManager::GiveGold);
    t.method("Reset", &DBManager::Reset);
    t.method("OpenAllLevels", &DBManager::OpenAllLevels);
    t.method("OpenAllCars", &DBManager::OpenAllCars);
}

void DBManager::onStart() {
    db = &Database::Instance();
    instance = this;
}

// A button may be pressed before the first frame of its object, and the save may have been opened
// again since (the instance is then another one).
Database& DBManager::database() {
    db = &Database::Instance();
    return *db;
}

void DBManager::AddLevel(const std::string& name) { database().addLevel(name); }

// The two member pointers are the getter and the setter of one flag. Both overloads have the same
// name, so callers pass the same expression twice and the parameter types pick the right function.
void DBManager::gift(bool (Database::*paid)() const, void (Database::*setPaid)(bool), int amount,
                     const char* what) {
    Database& d = database();
    // Checked before the transaction opens. With 200 gold and a gift of 500, the first press gives
    // 700 and a second one changes nothing.
    if ((d.*paid)()) return;
    // The flag and the gold together: a gift is paid once, and not lost half-way.
    engine::PreferenceStore::Transaction gift(Prefs());
    (d.*setPaid)(true);
    d.Gold(d.Gold() + amount);
    if (!gift.commit()) engine::log::error("DBManager: the ", what, " gift could not be saved");
}

void DBManager::GiftFacebook() {
    gift(&Database::fg_facebook, &Database::fg_facebook, fg_facebook, "facebook");
}
void DBManager::GiftTwitter() { gift(&Database::fg_twitter, &Database::fg_twitter, fg_twitter, "twitter"); }
void DBManager::GiftAnotherGame() {
    gift(&Database::fg_anotherGame, &Database::fg_anotherGame, fg_anotherGame, "another game");
}

// No flag is involved here, unlike with the gifts: two calls with 50 add 100.
void DBManager::GiveGold(int amount) {
    Database& d = database();
    d.Gold(d.Gold() + amount);
}

void DBManager::Reset() { database().Reset(); }

void DBManager::OpenAllLevels() {
    Database& d = database();
    // One transaction spans the loop, so the levels are saved together and not name by name.
    engine::PreferenceStore::Transaction all(Prefs());
    for (const auto& name : GameConfigs::Levels) d.addLevel(name);
    if (!all.commit()) engine::log::error("DBManager: the levels could not be opened");
}

void DBManager::OpenAllCars() {
    Database& d = database();
    engine::PreferenceStore::Transaction all(Prefs());
    for (const auto& name : GameConfigs::Busses) d.addBus(name);
    if (!all.commit()) engine::log::error("DBManager: the buses could not be opened");
}

}  // namespace game
