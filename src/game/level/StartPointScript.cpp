#include "game/level/StartPointScript.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/ads/AdCalls.h"
#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/data/PreferenceArray.h"
#include "game/garage/MaterialLoader.h"
#include "game/level/BusStopAreaScript.h"
#include "game/level/BusStopScript.h"
#include "game/level/LifeScript.h"
#include "game/level/SensorScript.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/mesh_renderer.h"
#include "platform/vehicle/vehicle_controller.h"

namespace game {

engine::Ref<StartPointScript> StartPointScript::activeScript;

ENGINE_REGISTER(StartPointScript, "StartPointScript", "") {
    t.field("SpawnBus", &StartPointScript::SpawnBus);
    t.field("time", &StartPointScript::time);
    t.field("gain", &StartPointScript::gain);
    t.field("firstGain", &StartPointScript::firstGain);
    t.field("isFreeMap", &StartPointScript::isFreeMap);
    t.field("timeGain", &StartPointScript::timeGain);
    t.field("life", &StartPointScript::life);
    t.field("lifemax", &StartPointScript::lifemax);
    t.field("lifetext", &StartPointScript::lifetext);
    t.field("camera", &StartPointScript::camera);
    t.field("canvas", &StartPointScript::canvas);
    t.field("busStops", &StartPointScript::busStops);
    t.field("busStopIndex", &StartPointScript::busStopIndex);
    t.field("endingTime", &StartPointScript::endingTime);
    t.field("bus", &StartPointScript::bus);
    t.field("arrow_dist", &StartPointScript::arrow_dist);
    t.field("lastCollide", &StartPointScript::lastCollide);
    t.field("loseScreen", &StartPointScript::loseScreen);
    t.field("winScreen", &StartPointScript::winScreen);
    t.field("winScreenGainText", &StartPointScript::winScreenGainText);
    t.field("loseScreenGainText", &StartPointScript::loseScreenGainText);
    t.field("skipping", &StartPointScript::skipping);
    t.field("failed", &StartPointScript::failed);
    t.field("reason", &StartPointScript::reason);
    t.method("StartEngine", &StartPointScript::StartEngine);
    t.method("collide", &StartPointScript::collide);
    t.method("UpdateLifes", &StartPointScript::UpdateLifes);
    t.method("ActivateFirstBusStop", &StartPointScript::ActivateFirstBusStop);
    t.method("TimeOut", &StartPointScript::TimeOut);
    t.method("SkipLevel", &StartPointScript::SkipLevel);
    t.method("ResetGame", &StartPointScript::ResetGame);
    t.method("Win", &StartPointScript::Win);
    t.method("Lose", &StartPointScript::Lose);
    t.method("GiveExtraTime", &StartPointScript::GiveExtraTime);
}

namespace {
void setActive(const engine::Ref<engine::GameObject>& obj, bool on) {
    if (auto* o = obj.get()) o->setActive(on);
}

void setText(const engine::Ref<engine::GameObject>& obj, const std::string& s) {
    if (auto* o = obj.get())
        if (auto* t = o->getComponent<engine::Text>()) t->text = s;
}
}  // namespace

float StartPointScript::now() const { return engine().time().time(); }

engine::VehicleController* StartPointScript::vehicle() const {
    auto* b = bus.get();
    return b ? b->getComponentInChildren<engine::VehicleController>(true) : nullptr;
}

SensorScript* StartPointScript::firstSensor() const {
    auto* b = bus.get();
    return b ? b->getComponentInChildren<SensorScript>() : nullptr;
}

void StartPointScript::setSensorMute(bool on) {
    if (auto* s = firstSensor()) s->mute = on;
}

void StartPointScript::onStart() {
    activeScript = this;
    Database& db = Database::Instance();

    if (SpawnBus) {
        int id = db.CurrentBus();
        const bool known = id >= 0 && size_t(id) < GameConfigs::Busses.size();
        if (!known) {
            // A save edited by hand or from another build: the run still needs a bus. The save keeps its
            // value; the paint chosen for a bus that does not exist is not applied.
            engine::log::error("StartPointScript: no bus with id ", id, "; driving bus 0 (",
                               GameConfigs::Busses[0], ") for this run");
            id = 0;
        }
        bus = engine().instantiate(GameConfigs::Busses[size_t(id)]);
        if (auto* b = bus.get())
            if (auto* loader = b->getComponent<MaterialLoader>()) {
                loader->currentMaterialIndex = known ? db.CurrentBusMaterialIndex() : 0;
                loader->isTexture = known && db.CurrentBusMaterialIsTexture();
                loader->LoadMaterial();
            }
    }

    if (auto* b = bus.get()) {
        b->transform().setPosition(transform().position());
        b->transform().setRotation(transform().rotation());
    }
    engine::VehicleController* vc = vehicle();
    if (vc) {
        vc->setEnabled(true);
        vc->setSemiAutomaticGearbox(true);
    }
    if (auto* cam = camera.get()) {
        if (auto* follow = cam->getComponent<engine::FollowCamera>()) {
            follow->setEnabled(true);
            follow->target = vc;
        }
        arrow = cam->findChild("arrow");
    }

    if (life != 0) {
        life = life * db.LifeRate();
        // Beside the vehicle controller, which hands its collisions to the listeners on its own object.
        engine::GameObject* carrier = vc ? &vc->gameObject() : bus.get();
        if (carrier) carrier->addComponent<LifeScript>()->sp = this;
        lifemax = life;
        UpdateLifes();
    }

    if (auto* marker = gameObject().getComponent<engine::MeshRenderer>()) marker->setEnabled(false);

    if (time != 0) {
        invoke("TimeOut", time, [this] { TimeOut(); });
        endingTime = now() + time;
    }

    for (size_t i = 0; i < busStops.size(); ++i) {
        auto* stop = busStops[i].get();
        if (!stop) continue;
        if (auto* s = stop->getComponent<BusStopScript>()) {
            s->startPoint = &gameObject();
            s->id = int(i);
        }
        stop->setActive(false);
    }
    invoke("ActivateFirstBusStop", 1.0f, [this] { ActivateFirstBusStop(); });

    if (isFreeMap) {
        firstGain = gain;
        gain = 0;
    }
}

void StartPointScript::onUpdate() {
    auto* a = arrow.get();
    if (!a || busStopIndex < 0 || size_t(busStopIndex) >= busStops.size()) return;
    auto* stop = busStops[size_t(busStopIndex)].get();
    if (!stop) return;
    engine::Vec3 target = stop->transform().position();
    // The arrow floats ahead of the view, metres above the street, so its own height would keep it
    // farther than arrow_dist from any stop. It stands for the bus: the distance is the player's, from
    // the bus to the stop along the ground.
    auto* b = bus.get();
    engine::Vec3 from = b ? b->transform().position() : a->transform().position();
    float d = std::hypot(target.x - from.x, target.z - from.z);
    if (d > arrow_dist) {
        a->setActive(true);
        a->transform().lookAt(target);
    } else {
        a->setActive(false);
    }
}

void StartPointScript::StartEngine() {
    if (auto* vc = vehicle()) vc->StartEngine();
}

void StartPointScript::collide() {
    if (won_) return;  // a won level stays won, whatever the rolling bus still touches
    // A contact that lasts or repeats within two seconds of a costly one costs nothing more.
    if (lastCollide + 2.0f > now()) return;
    lastCollide = now();
    life -= 1;
    UpdateLifes();
    if (life <= 0) Lose();
}

void StartPointScript::UpdateLifes() {
    if (auto* t = lifetext.get()) t->text = std::to_string(lifemax - life) + "/" + std::to_string(lifemax);
}

void StartPointScript::arm(int index) {
    if (index < 0 || size_t(index) >= busStops.size()) return;
    auto* stop = busStops[size_t(index)].get();
    if (!stop) return;
    stop->setActive(true);
    if (auto* s = stop->getComponent<BusStopScript>()) {
        s->setEnabled(true);
        if (auto* area = s->area.get()) area->Activate();
    }
}

void StartPointScript::ActivateFirstBusStop() { arm(busStopIndex); }

float StartPointScript::getRemainingTime() const { return endingTime - now(); }

void StartPointScript::TimeOut() {
    // A won level stays won: the deadline that was still pending no longer matters.
    if (won_) return;
    float remaining = endingTime - now();
    if (remaining > 0) {
        invoke("TimeOut", remaining, [this] { TimeOut(); });
        return;
    }
    engine::log::info("Suren bitti yavrum  ");
    reason = LoseReason::Reason::timesup;
    showLoss();
}

void StartPointScript::NextStop(BusStopScript* stop, BusStopAreaScript* area) {
    if (!stop || stop->id != busStopIndex) return;
    // A lost level serves no stop and pays nothing until it is resumed; the stop stays armed for then.
    if (lost_) return;
    // A won level is over: its last stop stays armed under the stopped bus, and detecting it again
    // must not pay the win a second time.
    if (won_) return;
    int count = int(busStops.size());
    if (!isFreeMap) {
        busStopIndex = stop->id + 1;
        if (busStopIndex == count) {
            busStopIndex = stop->id;
            Win();
            return;
        }
    } else {
        // The draw excludes the stop just served; a map of one stop can only draw it again.
        if (count > 1) {
            do {
                busStopIndex = engine().random().range(0, count);
            } while (busStopIndex == stop->id);
        }
        // A map without a limit keeps none: its deadline stays 0 and a resume adds no time-out.
        if (endingTime != 0) {
            time = (endingTime - now()) + float(timeGain);
            endingTime = now() + time;
        }
        gain = gain + firstGain;
        Database& db = Database::Instance();
        db.Gold(db.Gold() + firstGain * db.GoldRate());
        db.Save();
    }

    stop->setEnabled(false);
    if (area) area->Deactivate();
    arm(busStopIndex);
    if (busStopIndex != stop->id) stop->gameObject().setActive(false);
}

// Resume and skip answer the lose panel only. The ad controller keeps its last reward kind for the
// rest of the run, so a later advert (a video interstitial at a pause) announces "skiplevel" or
// "resumelevel" again: that must not win or refill a level that is being played.
void StartPointScript::SkipLevel() {
    if (!lost_) return;
    lost_ = false;
    setActive(loseScreen, false);
    skipping = true;
    Win();
}

void StartPointScript::ResetGame() {
    if (!lost_) return;
    lost_ = false;
    setActive(loseScreen, false);
    setSensorMute(false);
    life = lifemax;
    UpdateLifes();
    if (time != 0) GiveExtraTime();
}

void StartPointScript::Win() {
    won_ = true;
    if (auto* vc = vehicle()) vc->setCanControl(false);
    setSensorMute(true);

    int index = GameConfigs::GetLevelID(Prefs().getString("LoadingLevel"));
    // Only missions have a catalogue reward; anything else (a free map, an unknown name) pays nothing,
    // unlocks nothing and leaves the menu's mission group as it was.
    bool mission = index >= 0 && size_t(index) < GameConfigs::LevelReward.size();
    int catalogueReward = mission ? GameConfigs::LevelReward[size_t(index)] : 0;

    int reward = catalogueReward;
    if (skipping) {
        reward = 0;
        skipping = false;
        wonBySkip_ = true;
    }
    Database& db = Database::Instance();
    // The reward and the unlock land in the save together or not at all.
    engine::PreferenceStore::Transaction payment(Prefs());
    db.Gold(db.Gold() + reward);

    setActive(canvas, true);
    setActive(winScreen, true);
    setActive(camera, true);
    setText(winScreenGainText, std::to_string(catalogueReward));

    if (mission) {
        int n = index + 1;
        GameConfigs::SetMode = n <= 20 ? 1 : n <= 35 ? 2 : 3;
        if (size_t(n) < GameConfigs::Levels.size()) {
            const std::string& next = GameConfigs::Levels[size_t(n)];
            const auto& closed = GameConfigs::DontOpenWithNext;
            if (std::find(closed.begin(), closed.end(), next) == closed.end()) db.addLevel(next);
        }
    }
    if (!payment.commit()) engine::log::error("StartPointScript: the win could not be saved");
}

void StartPointScript::Lose() {
    if (won_) return;  // a deadly obstacle touched after the win does not undo it
    reason = LoseReason::Reason::lose;
    showLoss();
}

void StartPointScript::showLoss() {
    if (auto* b = bus.get())
        if (auto* rb = b->getComponentInChildren<engine::Rigidbody>(true)) rb->setVelocity({0, 0, 0});
    lost_ = true;
    setSensorMute(true);
    setActive(canvas, true);
    setActive(loseScreen, true);
    for (auto* part : engine().findObjectsOfType<LoseReason>(true)) part->Set(reason);
    setText(loseScreenGainText, std::to_string(gain));
    // One loss interstitial per level scene, however often the level is lost and resumed.
    if (!failed)
        if (auto* ads = AdCalls::instance.get()) ads->Display_Video();
    failed = true;
}

void StartPointScript::GiveExtraTime() {
    engine().time().setTimeScale(1);
    setActive(loseScreen, false);
    endingTime += 30.0f;
    invoke("TimeOut", 30.0f, [this] { TimeOut(); });
}

}  // namespace game
