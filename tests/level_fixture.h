#pragma once
// Levels put together in code for the level-play tests: a bus, stops with their areas, the result
// panels and the level controller, over the headless engine of game_fixture.h.
//
// Each tree is built under an inactive root and woken by activate(), as a loaded scene is woken: every
// component's onCreate then sees its fields and its children.
#include <string>
#include <vector>

#include "game/data/GameConfigs.h"
#include "game/level/BusStopAreaScript.h"
#include "game/level/BusStopScript.h"
#include "game/level/LoseReason.h"
#include "game/level/SensorConnectorForVehicle.h"
#include "game/level/SensorScript.h"
#include "game/level/StartPointScript.h"
#include "game_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/physics.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/text.h"
#include "platform/vehicle/vehicle_controller.h"

namespace level_support {

using engine::GameObject;
using engine::Vec3;

struct Bus {
    GameObject* root = nullptr;
    engine::Rigidbody* rb = nullptr;
    engine::VehicleController* vc = nullptr;
    engine::BoxCollider* body = nullptr;   // on the child "Colliders", tagged "Player"
    game::SensorScript* sensor = nullptr;  // null when built without one
    std::vector<engine::AudioSource*> bands;
};

struct Stop {
    GameObject* obj = nullptr;
    game::BusStopScript* script = nullptr;
    GameObject* areaObj = nullptr;
    game::BusStopAreaScript* area = nullptr;
    GameObject* marker = nullptr;
    GameObject* cube = nullptr;
};

struct Panels {
    GameObject* camera = nullptr;
    GameObject* arrow = nullptr;
    GameObject* canvas = nullptr;
    GameObject* lose = nullptr;
    GameObject* win = nullptr;
    engine::Text* lives = nullptr;
    engine::Text* loseGain = nullptr;
    engine::Text* winGain = nullptr;
    GameObject* loseContent = nullptr;  // shown for the reason lose
    GameObject* timeContent = nullptr;  // shown for the reason timesup
};

class LevelTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        start(testing_support::testDataDir() + "/level_assets");
        resetStatics();
    }
    void TearDown() override {
        world.reset();
        stop();
    }
    // A fresh engine over a fresh save, for runs that must start from the same state.
    void freshRun() {
        world.reset();
        stop();
        start(testing_support::testDataDir() + "/level_assets");
        resetStatics();
    }
    void resetStatics() {
        game::GameConfigs::SetMode = 0;
        engine::MobileInput::setMode(2);
        db();  // the first-run defaults: Gold 2000, Pearl 10, rates 1, sensors on
    }

    game::Database& db() { return game::Database::Instance(); }
    void physics() { world = std::make_unique<engine::PhysicsWorld>(*eng); }
    float clock() const { return eng->time().time(); }
    // Fixed 0.02 s frames: one physics step each.
    void run(float seconds) { eng->runFor(seconds, 0.02f); }

    GameObject* root(const std::string& name, Vec3 pos = {}, float yaw = 0) {
        GameObject* g = eng->createObject(name);
        g->setActive(false);
        g->transform().setPosition(pos);
        g->transform().setEulerAngles({0, yaw, 0});
        return g;
    }
    GameObject* child(GameObject* parent, const std::string& name, Vec3 local = {}) {
        GameObject* g = eng->createObject(name, parent);
        g->transform().setLocalPosition(local);
        return g;
    }
    static void activate(GameObject* g) { g->setActive(true); }

    // A 2.5 m × 10 m bus; the sensor (when asked for) is a trigger 3 m ahead of its front.
    Bus makeBus(Vec3 pos = {}, float yaw = 0, bool withSensor = true) {
        Bus b;
        b.root = root("Bus", pos, yaw);
        b.rb = b.root->addComponent<engine::Rigidbody>();
        b.vc = b.root->addComponent<engine::VehicleController>();
        b.vc->setEnabled(false);  // the level controller enables it
        GameObject* colliders = child(b.root, "Colliders");
        colliders->tag = "Player";
        b.body = colliders->addComponent<engine::BoxCollider>();
        b.body->setSize({2.5f, 3, 10});
        if (withSensor) {
            GameObject* s = child(b.root, "Sensor", {0, 0, 6.5f});
            auto* trigger = s->addComponent<engine::BoxCollider>();
            trigger->setTrigger(true);
            trigger->setSize({2.5f, 1, 3});
            b.sensor = s->addComponent<game::SensorScript>();
            b.sensor->maxdistance = 1;
            for (float rate : {0.3f, 0.6f, 1.0f}) {
                std::string name = "Band" + std::to_string(b.bands.size());
                auto* band = child(s, name)->addComponent<engine::AudioSource>();
                band->clip = "beep";
                band->loop = true;
                b.bands.push_back(band);
                b.sensor->levels.push_back({band, rate});
            }
            s->addComponent<game::SensorConnectorForVehicle>()->vehicle = b.vc;
        }
        return b;
    }

    // A stop whose area (a 6 m × 16 m trigger) lies at the stop's position, turned by areaYaw.
    Stop makeStop(const std::string& name, Vec3 pos, float areaYaw = 90) {
        Stop s;
        s.obj = root(name, pos);
        s.script = s.obj->addComponent<game::BusStopScript>();
        s.areaObj = child(s.obj, "Area");
        s.areaObj->transform().setEulerAngles({0, areaYaw, 0});
        auto* trigger = s.areaObj->addComponent<engine::BoxCollider>();
        trigger->setTrigger(true);
        trigger->setSize({16, 2, 6});
        s.areaObj->addComponent<engine::MeshRenderer>()->setEnabled(false);
        s.area = s.areaObj->addComponent<game::BusStopAreaScript>();
        s.area->tolarance = {1.5f, 3.0f};
        s.area->maxSpeed = 3;
        s.area->areaFriction = 0.02f;
        s.area->tolaranceAreaFriction = 0.1f;
        s.area->angleDifferenceTolarance = 10;
        s.area->debug = false;
        s.area->markerEffectHeight = 0.5f;
        s.area->markerEffectSpeed = 1;
        s.marker = child(s.areaObj, "BusStopMarker", {0, 4, 0});
        s.cube = child(s.areaObj, "Cube");
        s.cube->addComponent<engine::MeshRenderer>();
        return s;
    }

    Panels makePanels() {
        Panels p;
        p.camera = root("Camera");
        p.camera->addComponent<engine::FollowCamera>()->setEnabled(false);
        p.arrow = child(p.camera, "arrow", {0, 0, 3});
        p.canvas = root("Canvas");
        p.lives = child(p.canvas, "Lives")->addComponent<engine::Text>();
        p.lose = child(p.canvas, "Lose");
        p.loseGain = child(p.lose, "Gain")->addComponent<engine::Text>();
        GameObject* byCrash = child(p.lose, "ReasonLose");
        byCrash->addComponent<game::LoseReason>()->reason = game::LoseReason::Reason::lose;
        p.loseContent = child(byCrash, "Crashed");
        GameObject* byTime = child(p.lose, "ReasonTime");
        byTime->addComponent<game::LoseReason>()->reason = game::LoseReason::Reason::timesup;
        p.timeContent = child(byTime, "TimesUp");
        p.win = child(p.canvas, "Win");
        p.winGain = child(p.win, "Gain")->addComponent<engine::Text>();
        activate(p.camera);
        activate(p.canvas);
        p.canvas->setActive(false);
        p.lose->setActive(false);
        p.win->setActive(false);
        return p;
    }

    // The controller at the start spot, wired to the panels and the stops; not yet activated.
    game::StartPointScript* makeController(Panels& p, const std::vector<Stop>& stops, Vec3 pos = {},
                                           float yaw = 0) {
        GameObject* g = root("StartPoint", pos, yaw);
        g->addComponent<engine::MeshRenderer>();
        auto* sp = g->addComponent<game::StartPointScript>();
        sp->camera = p.camera;
        sp->canvas = p.canvas;
        sp->loseScreen = p.lose;
        sp->winScreen = p.win;
        sp->lifetext = p.lives;
        sp->winScreenGainText = &p.winGain->gameObject();
        sp->loseScreenGainText = &p.loseGain->gameObject();
        for (auto& s : stops) sp->busStops.push_back(s.obj);
        return sp;
    }

    void playing(const std::string& level) { store->setString("LoadingLevel", level); }

    std::unique_ptr<engine::PhysicsWorld> world;
};

}  // namespace level_support
