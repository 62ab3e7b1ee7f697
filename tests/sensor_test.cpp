// Parking sensors: the gap measurement and its warning bands, muting and the sensor switch, the
// connector that finds the bus's body collider.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/data/GameConfigs.h"
#include "game/level/SensorLock.h"
#include "level_fixture.h"
#include "platform/audio/audio_backend.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using level_support::Bus;

class SensorTest : public level_support::LevelTest {
protected:
    // The bus at the origin facing +Z, its body box ending at z = 5, the sensor object on that face.
    void SetUp() override {
        LevelTest::SetUp();
        eng->addSystem(&audio);
        bus = makeBus({0, 0, 0}, 0, true);
        bus.sensor->transform().setLocalPosition({0, 0, 5});
        activate(bus.root);
        frames(2);  // primed; the connector has found the body collider
    }
    void TearDown() override {
        eng->removeSystem(&audio);
        LevelTest::TearDown();
    }
    // A static 2 m box whose near face lies `gap` ahead of the bus's front.
    engine::BoxCollider* obstacle(float gap, float x = 0) {
        GameObject* g = root("Obstacle");
        g->transform().setPosition({x, 0, 5 + gap + 1});
        auto* box = g->addComponent<engine::BoxCollider>();
        box->setSize({2, 2, 2});
        activate(g);
        return box;
    }
    // The band that sounds, or -1.
    int sounding() const {
        int found = -1;
        for (size_t i = 0; i < bus.bands.size(); ++i)
            if (bus.bands[i]->isPlaying()) {
                EXPECT_EQ(found, -1) << "two bands at once";
                found = int(i);
            }
        return found;
    }
    void report(engine::Collider& c) { bus.sensor->onTriggerStay(c); }
    int plays(const engine::AudioSource* s) const {
        return int(std::count_if(audio.calls.begin(), audio.calls.end(),
                                 [&](auto& call) { return call.op == "play" && call.source == s; }));
    }

    engine::NullAudioBackend audio;
    Bus bus;
};

TEST_F(SensorTest, EveryBandIsPrimedAndPaused) {
    EXPECT_EQ(bus.sensor->myCol.get(), bus.sensor->gameObject().getComponent<engine::Collider>());
    for (auto* band : bus.bands) {
        EXPECT_TRUE(band->isPaused());
        EXPECT_EQ(plays(band), 1);
    }
    EXPECT_EQ(sounding(), -1);
}

TEST_F(SensorTest, TheGapChoosesTheBand) {
    struct Case {
        float gap;
        int band;
    };
    for (Case c : {Case{0.2f, 0}, Case{0.45f, 1}, Case{0.9f, 2}, Case{1.2f, -1}, Case{0.0f, -1}}) {
        SCOPED_TRACE(c.gap);
        engine::BoxCollider* box = obstacle(c.gap);
        report(*box);
        frames(1);
        EXPECT_NEAR(bus.sensor->distance, c.gap, 1e-4);
        EXPECT_EQ(sounding(), c.band);
        eng->destroy(&box->gameObject());
    }
}

TEST_F(SensorTest, SwitchingBandsNeverRestartsAClip) {
    auto* box = obstacle(0.2f);
    report(*box);
    for (float z : {6.45f, 6.9f, 6.2f, 6.45f, 6.2f}) {
        box->transform().setPosition({0, 0, z});
        frames(3);
    }
    EXPECT_NE(sounding(), -1);
    for (auto* band : bus.bands) EXPECT_EQ(plays(band), 1);
}

TEST_F(SensorTest, TheSensorSwitchSilencesAndResumes) {
    GameObject* panel = root("Switch");
    GameObject* on = child(panel, "On");
    GameObject* off = child(panel, "Off");
    auto* lock = panel->addComponent<game::SensorLock>();
    lock->On = on;
    lock->Off = off;
    activate(panel);
    frames(1);
    EXPECT_TRUE(on->activeSelf());
    EXPECT_FALSE(off->activeSelf());

    report(*obstacle(0.45f));
    frames(1);
    EXPECT_EQ(sounding(), 1);
    lock->Switch();
    EXPECT_FALSE(db().Sensor());
    EXPECT_FALSE(on->activeSelf());
    EXPECT_TRUE(off->activeSelf());
    frames(1);
    EXPECT_EQ(sounding(), -1);
    lock->Switch();
    frames(1);
    EXPECT_EQ(sounding(), 1);
}

TEST_F(SensorTest, AMutedSensorStaysSilent) {
    report(*obstacle(0.2f));
    bus.sensor->mute = true;
    frames(1);
    EXPECT_EQ(sounding(), -1);
    bus.sensor->mute = false;
    frames(1);
    EXPECT_EQ(sounding(), 0);
}

TEST_F(SensorTest, TheObstacleReportedLastIsMeasured) {
    auto* near = obstacle(0.2f, 0);
    auto* far = obstacle(0.9f, 0.5f);
    report(*near);
    report(*far);
    frames(1);
    EXPECT_EQ(bus.sensor->col.get(), far);
    EXPECT_EQ(sounding(), 2);
}

TEST_F(SensorTest, TriggerVolumesAreNoObstacles) {
    auto* box = obstacle(0.2f);
    box->setTrigger(true);
    report(*box);
    frames(1);
    EXPECT_FALSE(bus.sensor->colliding);
    EXPECT_EQ(bus.sensor->col.get(), nullptr);
    EXPECT_EQ(sounding(), -1);
}

TEST_F(SensorTest, AnObstacleThatLeftIsStillMeasuredButSilent) {
    auto* box = obstacle(0.2f);
    report(*box);
    frames(1);
    ASSERT_EQ(sounding(), 0);
    bus.sensor->onTriggerExit(*box);
    box->transform().setPosition({0, 0, 5 + 0.45f + 1});
    frames(1);
    EXPECT_EQ(sounding(), -1);
    EXPECT_EQ(bus.sensor->col.get(), box);
    EXPECT_NEAR(bus.sensor->distance, 0.45f, 1e-4);
}

TEST_F(SensorTest, WithoutTheBodyColliderTheSensorIsSilent) {
    bus.sensor->carCollider = nullptr;
    bus.sensor->distance = 2;
    report(*obstacle(0.2f));
    frames(1);
    EXPECT_EQ(sounding(), -1);
    EXPECT_EQ(bus.sensor->distance, 2);
}

// With the physics running: the stationary bus's sensor trigger finds a box in front of it.
TEST_F(SensorTest, ThePhysicsStepsReportTheObstacle) {
    physics();
    obstacle(0.45f, 0.3f);
    run(0.1f);
    EXPECT_TRUE(bus.sensor->colliding);
    EXPECT_EQ(sounding(), 1);
}

TEST_F(SensorTest, TheConnectorFindsTheBodyUnderColliders) {
    auto* connector = bus.sensor->gameObject().getComponent<game::SensorConnectorForVehicle>();
    EXPECT_TRUE(connector->OK);
    EXPECT_EQ(bus.sensor->carCollider.get(), bus.body);

    // A bus whose body colliders are added later: the connector keeps looking.
    GameObject* late = root("LateBus");
    auto* vc = late->addComponent<engine::VehicleController>();
    GameObject* s = child(late, "Sensor");
    auto* sensor = s->addComponent<game::SensorScript>();
    auto* lateConnector = s->addComponent<game::SensorConnectorForVehicle>();
    lateConnector->vehicle = vc;
    activate(late);
    frames(3);
    EXPECT_FALSE(lateConnector->OK);
    GameObject* colliders = child(late, "Colliders");
    GameObject* part = child(colliders, "Front");
    auto* body = part->addComponent<engine::BoxCollider>();
    frames(1);
    EXPECT_TRUE(lateConnector->OK);
    EXPECT_EQ(sensor->carCollider.get(), body);
}

TEST_F(SensorTest, TheConnectorAcceptsABodyFromTheTemplate) {
    GameObject* other = root("Other");
    auto* vc = other->addComponent<engine::VehicleController>();
    auto* body = other->addComponent<engine::BoxCollider>();
    GameObject* s = child(other, "Sensor");
    auto* sensor = s->addComponent<game::SensorScript>();
    sensor->carCollider = body;
    auto* connector = s->addComponent<game::SensorConnectorForVehicle>();
    connector->vehicle = vc;
    activate(other);
    frames(1);
    EXPECT_TRUE(connector->OK);
    EXPECT_EQ(sensor->carCollider.get(), body);
}

// The shipped buses as the game builds them: a wide, deep obstacle in front of or behind each bus, its
// gap measured from the bumper, sounds the band of that gap. A sensor placed off the bumper reads the
// obstacle's edge as no nearer than the sensor itself, and its nearest band never sounds.
class ShippedSensorTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        std::string tests = testing_support::testDataDir();
        start(tests.substr(0, tests.rfind("/tests/")) + "/assets");
        eng->addSystem(&audio);
        world = std::make_unique<engine::PhysicsWorld>(*eng);
        game::Database::Instance();
    }
    void TearDown() override {
        world.reset();
        eng->removeSystem(&audio);
        stop();
    }
    engine::NullAudioBackend audio;
    std::unique_ptr<engine::PhysicsWorld> world;
};

TEST_F(ShippedSensorTest, EachBusSoundsTheBandOfTheGapAtItsBumpers) {
    // Every shipped sensor measures up to 1.5 m, bands below 0.34, 0.67 and 1.0 of that.
    struct Case {
        float gap;
        int band;
    };
    const Case cases[] = {{0.2f, 0}, {0.75f, 1}, {1.2f, 2}, {1.8f, -1}};
    for (const std::string& name : game::GameConfigs::Busses) {
        for (const char* end : {"FrontSensor", "RearSensor"}) {
            for (Case c : cases) {
                SCOPED_TRACE(name + " " + end + " gap " + std::to_string(c.gap));
                GameObject* bus = eng->instantiate(name);
                ASSERT_NE(bus, nullptr);
                GameObject* sensorObj = bus->findChild("Sensors")->findChild(end);
                ASSERT_NE(sensorObj, nullptr);
                auto* sensor = sensorObj->getComponent<game::SensorScript>();
                GameObject* body = bus->findChild("Colliders")->findChild("BodyCollider");
                engine::Bounds b = body->getComponent<engine::Collider>()->bounds();
                bool front = std::string(end) == "FrontSensor";
                float face = front ? b.max.z : b.min.z;
                // 4 m wide and deep: it fills the sensor's volume from its near face on.
                GameObject* wall = eng->createObject("Wall");
                wall->transform().setPosition({0, 1.5f, front ? face + c.gap + 2 : face - c.gap - 2});
                wall->addComponent<engine::BoxCollider>()->setSize({4, 3, 4});
                eng->runFor(0.1f, 0.02f);

                EXPECT_TRUE(sensor->colliding);
                EXPECT_NEAR(sensor->distance, c.gap, 1e-3);
                int sounding = -1;
                for (size_t i = 0; i < sensor->levels.size(); ++i)
                    if (auto* as = sensor->levels[i].AS.get(); as && as->isPlaying()) sounding = int(i);
                EXPECT_EQ(sounding, c.band);
                eng->destroy(bus);
                eng->destroy(wall);
                eng->frame(0.02f);
            }
        }
    }
}

}  // namespace
