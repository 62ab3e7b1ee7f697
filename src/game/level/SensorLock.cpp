/*
 * Shows one of two objects according to the sensor setting in Database, which is read afresh on
 * each refresh.
 */
#include "game/level/SensorLock.h"

#include "game/data/Database.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(SensorLock, "SensorLock", "") {
    t.field("On", &SensorLock::On);
    t.field("Off", &SensorLock::Off);
    t.method("Up", &SensorLock::Up);
    t.method("Switch", &SensorLock::Switch);
}

void SensorLock::Up() {
    bool on = Database::Instance().Sensor();
    if (auto* o = On.get()) o->setActive(on);
    if (auto* o = Off.get()) o->setActive(!on);
}

void SensorLock::Switch() {
    Database& db = Database::Instance();
    db.Sensor(!db.Sensor());
    // Must follow the flip, because Up reads the stored setting again.
    Up();
}

}  // namespace game
