/*
 * Keeps a level button in step with the player's save and opens its level on a click. Check asks
 * the database, stores the answer in locked and swaps the lock for the number; it runs at start,
 * on enabling and then every second. Click relies on that stored answer.
 */
#include "game/menus/LevelLock.h"

#include "game/data/Database.h"
#include "game/flow/LevelLoader.h"
#include "platform/core/log.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(LevelLock, "LevelLock", "") {
    t.field("level", &LevelLock::level);
    t.field("theLock", &LevelLock::theLock);
    t.field("theNumber", &LevelLock::theNumber);
    t.field("color", &LevelLock::color);
    t.method("Check", &LevelLock::Check);
    t.method("Click", &LevelLock::Click);
}

void LevelLock::onStart() {
    Check();
    // A level opened elsewhere while the button shows appears open within a second.
    invokeRepeating("Check", 1.0f, 1.0f, [this] { Check(); });
}

void LevelLock::onEnable() { Check(); }

void LevelLock::Check() {
    bool open = Database::Instance().CheckLevel(level);
    locked = !open;
    if (auto* l = theLock.get()) l->setActive(!open);
    if (auto* n = theNumber.get()) n->setActive(open);
}

void LevelLock::Click() {
    // Uses the last Check's answer, not a fresh query; locked starts true, so a click before the
    // first Check does nothing.
    if (locked) return;
    auto* loader = engine().findObjectOfType<LevelLoader>();
    if (!loader) {
        engine::log::warn("LevelLock: no LevelLoader in the scene to open level ", level);
        return;
    }
    loader->OpenLevel(level);
}

}  // namespace game
