/*
 * Trigger callbacks record the latest solid obstacle and whether contact holds; the frame update
 * turns the gap between the obstacle's and the bus's bounds into a ratio and picks a band. A band
 * is heard by resuming its paused source, which needs contact, no mute and the stored sensor
 * setting on.
 */
#include "game/level/SensorScript.h"

#include <algorithm>

#include "game/data/Database.h"
#include "platform/audio/audio_source.h"
#include "platform/core/register.h"
#include "platform/physics/collider.h"

namespace game {

ENGINE_REGISTER(SensorScript, "SensorScript", "") {
    t.field("carCollider", &SensorScript::carCollider);
    t.field("levels", &SensorScript::levels);
    t.field("distance", &SensorScript::distance);
    t.field("maxdistance", &SensorScript::maxdistance);
    t.field("mute", &SensorScript::mute);
}

namespace {
engine::Vec3 closestPoint(const engine::Bounds& b, engine::Vec3 p) {
    return {std::clamp(p.x, b.min.x, b.max.x), std::clamp(p.y, b.min.y, b.max.y),
            std::clamp(p.z, b.min.z, b.max.z)};
}
}  // namespace

void SensorScript::onStart() {
    myCol = gameObject().getComponent<engine::Collider>();
    // Every band is primed once and from then on only paused and resumed, so switching bands never
    // restarts a clip.
    for (auto& band : levels)
        if (auto* s = band.AS.get()) {
            s->play();
            s->pause();
        }
}

void SensorScript::onTriggerStay(engine::Collider& other) {
    if (other.isTrigger()) return;
    colliding = true;
    col = &other;
}

// With two obstacles inside, one leaving clears the flag until the other's next stay callback sets
// it again.
void SensorScript::onTriggerExit(engine::Collider&) { colliding = false; }

void SensorScript::onUpdate() {
    auto* car = carCollider.get();
    auto* obstacle = col.get();
    if (!car || !obstacle) return;
    point = closestPoint(obstacle->bounds(), transform().position());
    // The gap starts at the obstacle's point nearest the sensor, which need not be the one nearest
    // the bus.
    collidePoint = closestPoint(car->bounds(), point);
    distance = engine::Vec3::distance(point, collidePoint);
    float ratio = distance / maxdistance;
    // An obstacle point inside the bus's own box is no reading.
    if (ratio == 0) ratio = 2;

    SensorLevel* chosen = nullptr;
    // With maxdistance 2 and a gap of 1 the ratio is 0.5, so rates 0.3 then 0.6 choose the second;
    // a larger rate listed first would hide the smaller.
    for (auto& band : levels) {
        if (auto* s = band.AS.get()) s->pause();
        if (!chosen && band.rate > ratio) chosen = &band;
    }
    if (colliding && !mute && Database::Instance().Sensor() && chosen)
        if (auto* s = chosen->AS.get()) s->unPause();
}

}  // namespace game
