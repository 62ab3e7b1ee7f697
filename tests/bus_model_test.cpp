// The shipped buses on their models: each catalogue bus shows a model of its own, paints the model's
// body and doors (not its glass), has its collider and sensors on the model's bumpers and turns about
// the model's rear axle; the moving parts follow the vehicle controller; the level spawns the player's
// bus with the named model nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "game/data/GameConfigs.h"
#include "game/garage/MaterialLoader.h"
#include "game/level/BusVisuals.h"
#include "game/level/StartPointScript.h"
#include "game_fixture.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_instance.h"
#include "platform/vehicle/handling.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using nlohmann::json;

std::string shippedAssets() {
    std::string tests = testing_support::testDataDir();
    return tests.substr(0, tests.rfind("/tests/")) + "/assets";
}

bool isModelMesh(const GameObject* g) {
    auto* mf = g ? g->getComponent<engine::MeshFilter>() : nullptr;
    return mf && mf->shape() == engine::MeshShape::Model;
}

class ShippedBusTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        start(shippedAssets());
        world = std::make_unique<engine::PhysicsWorld>(*eng);
        game::Database::Instance();
        std::ifstream in(shippedAssets() + "/models/models.json");
        manifest = json::parse(in);
    }
    void TearDown() override {
        world.reset();
        stop();
    }
    // The manifest entry of the model the bus shows.
    const json& modelOf(GameObject* bus) {
        const std::string file = bus->getComponent<engine::ModelInstance>()->model;
        for (const auto& [name, entry] : manifest.items())
            if (entry.value("file", "") == file) return entry;
        ADD_FAILURE() << "no model entry for " << file;
        return manifest;
    }
    std::unique_ptr<engine::PhysicsWorld> world;
    json manifest;
};

TEST_F(ShippedBusTest, EachCatalogueBusShowsABusModelOfItsOwn) {
    std::set<std::string> models;
    for (const std::string& name : game::GameConfigs::Busses) {
        SCOPED_TRACE(name);
        GameObject* bus = eng->instantiate(name);
        ASSERT_NE(bus, nullptr);
        auto* mi = bus->getComponent<engine::ModelInstance>();
        ASSERT_NE(mi, nullptr);
        EXPECT_TRUE(mi->loaded()) << mi->error();
        models.insert(mi->model);
        EXPECT_EQ(modelOf(bus).value("kind", ""), "bus");
        for (const char* part : {"Body", "Glass", "WheelFL", "WheelFR", "WheelRL", "WheelRR", "BrakeLightL",
                                 "BrakeLightR", "HeadlightL", "MirrorR", "DestinationSign"})
            EXPECT_TRUE(isModelMesh(bus->findChild(part))) << part;
        // The old box parts are gone: nothing but the model is drawn.
        EXPECT_EQ(bus->findChild("Windows"), nullptr);
        EXPECT_EQ(bus->findChild("Wheels"), nullptr);
        eng->destroy(bus);
        eng->frame(0.02f);
    }
    EXPECT_EQ(models.size(), game::GameConfigs::Busses.size());
}

TEST_F(ShippedBusTest, PaintLandsOnTheModelsBodyAndEveryDoorButNotOnTheGlass) {
    for (const std::string& name : game::GameConfigs::Busses) {
        for (bool texture : {false, true}) {
            SCOPED_TRACE(name + (texture ? " livery" : " colour"));
            GameObject* bus = eng->instantiate(name);
            ASSERT_NE(bus, nullptr);
            auto* loader = bus->getComponent<game::MaterialLoader>();
            ASSERT_NE(loader, nullptr);
            EXPECT_EQ(loader->busBody.get(), bus->findChild("Body"));
            // Every door node of the model, and nothing else, takes the body's paint.
            const json& doors = modelOf(bus)["doors"];
            ASSERT_EQ(loader->busDoors.size(), doors.size());
            for (size_t i = 0; i < loader->busDoors.size(); ++i) {
                GameObject* d = loader->busDoors[i].get();
                ASSERT_NE(d, nullptr);
                EXPECT_TRUE(doors.contains(d->name)) << d->name;
                EXPECT_TRUE(isModelMesh(d)) << d->name;
            }
            const auto glassBefore = bus->findChild("Glass")->getComponent<engine::MeshRenderer>()->materials;
            const auto doorGlassBefore =
                bus->findPath("Door0/Door0Glass")->getComponent<engine::MeshRenderer>()->materials;
            loader->isTexture = texture;
            loader->currentMaterialIndex = 1;
            loader->LoadMaterial();
            const engine::Material& want = (texture ? loader->textures : loader->colors).at(1);
            EXPECT_EQ(bus->findChild("Body")->getComponent<engine::MeshRenderer>()->material(), want);
            for (auto& d : loader->busDoors)
                EXPECT_EQ(d.get()->getComponent<engine::MeshRenderer>()->material(), want) << d.get()->name;
            EXPECT_EQ(bus->findChild("Glass")->getComponent<engine::MeshRenderer>()->materials, glassBefore);
            EXPECT_EQ(bus->findPath("Door0/Door0Glass")->getComponent<engine::MeshRenderer>()->materials,
                      doorGlassBefore);
            eng->destroy(bus);
            eng->frame(0.02f);
        }
    }
}

TEST_F(ShippedBusTest, CollidersAndAxlesAreTheModels) {
    for (const std::string& name : game::GameConfigs::Busses) {
        SCOPED_TRACE(name);
        GameObject* bus = eng->instantiate(name);
        ASSERT_NE(bus, nullptr);
        eng->frame(0.02f);
        const json& m = modelOf(bus);
        // The body collider covers the model from bumper to bumper and side to side (mirrors aside).
        auto* body = bus->findPath("Colliders/BodyCollider")->getComponent<engine::Collider>();
        engine::Bounds b = body->bounds();
        EXPECT_NEAR(b.min.z, m["boundsMin"][2].get<float>(), 1e-3);
        EXPECT_NEAR(b.max.z, m["boundsMax"][2].get<float>(), 1e-3);
        EXPECT_NEAR(b.max.x - b.min.x, m["width"].get<float>(), 1e-3);
        EXPECT_NEAR(b.max.y, m["boundsMax"][1].get<float>(), 1e-3);
        // The sensors stand on those bumper faces.
        EXPECT_NEAR(bus->findPath("Sensors/FrontSensor")->transform().position().z, b.max.z, 1e-3);
        EXPECT_NEAR(bus->findPath("Sensors/RearSensor")->transform().position().z, b.min.z, 1e-3);
        // The bus turns about an axle the model has, the steered one wheelBase ahead of it.
        auto* vc = bus->getComponent<engine::VehicleController>();
        float front = bus->findChild("WheelFL")->transform().localPosition().z;
        EXPECT_NEAR(front - vc->wheelBase, vc->rearAxleOffset, 1e-3);
        bool axle = false;
        for (const auto& c : bus->children())
            if (c->name.starts_with("Wheel") && c->name[5] != 'F')
                axle = axle || std::fabs(c->transform().localPosition().z - vc->rearAxleOffset) < 1e-3f;
        EXPECT_TRUE(axle) << "no wheel on the axle the bus turns about";
        eng->destroy(bus);
        eng->frame(0.02f);
    }
}

// ---------------------------------------------------------------- moving parts

class BusVisualsTest : public ShippedBusTest {
protected:
    void SetUp() override {
        ShippedBusTest::SetUp();
        bus = eng->instantiate("golf");
        ASSERT_NE(bus, nullptr);
        vc = bus->getComponent<engine::VehicleController>();
        visuals = bus->getComponent<game::BusVisuals>();
        ASSERT_NE(visuals, nullptr);
        vc->setEnabled(true);
        vc->setSemiAutomaticGearbox(true);
        vc->StartEngine();
        eng->frame(kDt);
    }
    engine::Input& input() { return engine::Input::of(*eng); }
    void run(float seconds) { eng->runFor(seconds, kDt); }
    // Where the wheel's own forward axis points, in the bus's axes.
    Vec3 wheelForward(const char* wheel) {
        return bus->findChild(wheel)->transform().localRotation().rotate({0, 0, 1});
    }
    // The wheel's spin about its axle, degrees, read back from its pose (forward rolling positive).
    float wheelSpin(const char* wheel) {
        engine::Quat q = bus->findChild(wheel)->transform().localRotation();
        Vec3 up = q.rotate({0, 1, 0});
        Vec3 axle = q.rotate({1, 0, 0});
        Vec3 fwd = axle.cross({0, 1, 0}).normalized();  // the wheel's heading in the ground plane
        return std::atan2(up.dot(fwd), up.y) * engine::kRadToDeg;
    }
    const engine::Material& lightMaterial(const char* light) {
        return bus->findChild(light)->getComponent<engine::MeshRenderer>()->material();
    }
    static constexpr float kDt = 0.02f;
    GameObject* bus = nullptr;
    engine::VehicleController* vc = nullptr;
    game::BusVisuals* visuals = nullptr;
};

TEST_F(BusVisualsTest, TheWheelsRollTheDistanceTheBusCovers) {
    EXPECT_EQ(visuals->wheelCount(), 4u);
    const float radius = bus->findChild("WheelFL")->transform().localPosition().y;
    EXPECT_FLOAT_EQ(visuals->wheelRadius, radius);
    for (const char* w : {"WheelFL", "WheelRR"}) EXPECT_NEAR(wheelSpin(w), 0.0f, 1e-4);

    // Forward: the top of each wheel turns towards the front, by the distance rolled over the radius.
    Vec3 start = bus->transform().position();
    input().setAxis("Vertical", 1);
    run(0.6f);
    input().setAxis("Vertical", 0);
    eng->frame(kDt);
    float rolled = (bus->transform().position() - start).length();
    ASSERT_GT(rolled, 0.1f);
    ASSERT_LT(rolled / radius * engine::kRadToDeg, 170.0f);  // still inside half a turn
    for (const char* w : {"WheelFL", "WheelFR", "WheelRL", "WheelRR"}) {
        SCOPED_TRACE(w);
        EXPECT_NEAR(wheelSpin(w), rolled / radius * engine::kRadToDeg, 4.0f);
        EXPECT_NEAR(wheelForward(w).x, 0.0f, 1e-4);  // no steering asked for
    }
    // Spinning does not move the wheel off its axle.
    EXPECT_FLOAT_EQ(bus->findChild("WheelFL")->transform().localPosition().y, radius);
}

TEST_F(BusVisualsTest, TheFrontWheelsSteerByTheAngleTheBusTurnsWith) {
    input().setAxis("Vertical", 0.5f);
    input().setAxis("Horizontal", 1);
    run(1.0f);  // the wheel reaches full lock in 0.4 s
    ASSERT_FLOAT_EQ(vc->steering(), 1.0f);
    float angle = engine::handling::steerAngle(*vc, vc->speed());
    ASSERT_GT(angle, 10.0f);
    EXPECT_NEAR(visuals->steerDegrees(), angle, 0.5f);
    for (const char* w : {"WheelFL", "WheelFR"}) {
        SCOPED_TRACE(w);
        Vec3 f = wheelForward(w);
        // Turned to the right, the way the bus turns.
        EXPECT_NEAR(std::atan2(f.x, f.z) * engine::kRadToDeg, angle, 0.5f);
    }
    for (const char* w : {"WheelRL", "WheelRR"}) EXPECT_NEAR(wheelForward(w).x, 0.0f, 1e-4) << w;
    EXPECT_GT(bus->transform().eulerAngles().y, 1.0f);  // and the bus turns right too

    // Back to straight ahead when the wheel is let go.
    input().setAxis("Horizontal", 0);
    run(1.0f);
    EXPECT_NEAR(wheelForward("WheelFL").x, 0.0f, 1e-4);
}

TEST_F(BusVisualsTest, BrakeLightsLightWhileTheDriverBrakes) {
    EXPECT_EQ(visuals->brakeLightCount(), 2u);
    const engine::Material off = lightMaterial("BrakeLightL");
    ASSERT_NE(off, visuals->brakeLightOn);
    struct Step {
        const char* what;
        float vertical;
        bool handbrake;
        float seconds;
        bool lit;
    };
    // Brake pedal: at once, while the bus slows down; at a standstill the same pedal reverses (no brake
    // light), and the gas pedal then brakes the reversing bus.
    const Step steps[] = {
        {"driving", 1, false, 1.0f, false},    {"braking", -1, false, 0.1f, true},
        {"rolling", 0, false, 0.1f, false},    {"handbrake", 0, true, 0.1f, true},
        {"reversing", -1, false, 3.0f, false}, {"braking in reverse", 1, false, 0.1f, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        input().setAxis("Vertical", s.vertical);
        input().setKey(engine::Key::Space, s.handbrake);
        run(s.seconds);
        EXPECT_EQ(visuals->brakeLightsOn(), s.lit);
        for (const char* light : {"BrakeLightL", "BrakeLightR"})
            EXPECT_EQ(lightMaterial(light), s.lit ? visuals->brakeLightOn : off) << light;
    }
    EXPECT_LT(vc->speed(), 0.0f);  // the reversing step really reversed
    // With control taken away (a won level) nothing brakes any more.
    input().setAxis("Vertical", 1);
    vc->setCanControl(false);
    run(0.1f);
    EXPECT_FALSE(visuals->brakeLightsOn());
    EXPECT_EQ(lightMaterial("BrakeLightR"), off);
}

TEST_F(BusVisualsTest, AStandingBusLeavesItsWheelsAlone) {
    // A frame that changes nothing writes no transform (the shadow map waits for changes).
    GameObject* wheel = bus->findChild("WheelFL");
    wheel->transform().setLocalEulerAngles({0, 0, 30});  // a pose only this test gives it
    const engine::Quat q = wheel->transform().localRotation();
    run(0.5f);
    EXPECT_EQ(wheel->transform().localRotation().z, q.z);
    EXPECT_EQ(wheel->transform().localRotation().w, q.w);
}

TEST(BusVisualsWrap, WrapsATurnExactlyAsFmodDoes) {
    // The spin is kept in one turn without calling fmod for the common sum; whatever the sum, the bits
    // must be fmod's, or a wheel's pose would drift from the one a run before showed.
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[] = {0.0f,
                           -0.0f,
                           1.5f,
                           -1.5f,
                           359.99997f,
                           360.0f,
                           -360.0f,
                           360.00003f,
                           719.5f,
                           720.0f,
                           -719.5f,
                           1e9f,
                           -1e9f,
                           1e-30f,
                           inf,
                           -inf,
                           std::nextafter(360.0f, 0.0f),
                           -std::nextafter(360.0f, 0.0f)};
    for (float v : cases) {
        const float want = std::fmod(v, 360.0f);
        const float got = game::BusVisuals::wrapTurn(v);
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << v;
        if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got)) << v;
        else
            EXPECT_EQ(got, want) << v;
    }
    EXPECT_TRUE(std::isnan(game::BusVisuals::wrapTurn(std::nanf(""))));
}

// ---------------------------------------------------------------- in the level

class LevelBusTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        start(shippedAssets());
        game::Database::Instance();
        physics = std::make_unique<engine::PhysicsWorld>(*eng);
    }
    void TearDown() override {
        physics.reset();
        stop();
    }
    std::unique_ptr<engine::PhysicsWorld> physics;
};

TEST_F(LevelBusTest, ThePlayersBusInTheLoadedLevelHasTheModelsNamedNodes) {
    for (int busId : {0, 9}) {
        SCOPED_TRACE(busId);
        game::Database::Instance().CurrentBus(busId);
        store->setString("LoadingLevel", "1");
        eng->loadScene("1-ASIL BOLUM");
        frames(3);
        ASSERT_EQ(eng->activeScene().name(), "1-ASIL BOLUM");
        game::StartPointScript* sp = game::StartPointScript::activeScript.get();
        ASSERT_NE(sp, nullptr);
        GameObject* bus = sp->bus.get();
        ASSERT_NE(bus, nullptr);
        EXPECT_EQ(bus->name, game::GameConfigs::Busses[size_t(busId)]);
        for (const char* part : {"Body", "Glass", "Door0", "WheelFL", "WheelFR", "WheelRL", "WheelRR",
                                 "BrakeLightL", "BrakeLightR", "HeadlightL", "HeadlightR"}) {
            GameObject* g = bus->findChild(part);
            ASSERT_NE(g, nullptr) << part;
            EXPECT_TRUE(isModelMesh(g)) << part;
            EXPECT_TRUE(g->activeInHierarchy()) << part;
        }
        // The body wears the paint the level handed to the MaterialLoader.
        auto* loader = bus->getComponent<game::MaterialLoader>();
        EXPECT_EQ(bus->findChild("Body")->getComponent<engine::MeshRenderer>()->material(),
                  loader->colors.at(0));
        auto* visuals = bus->getComponent<game::BusVisuals>();
        ASSERT_NE(visuals, nullptr);
        EXPECT_GE(visuals->wheelCount(), 4u);
        EXPECT_EQ(visuals->brakeLightCount(), 2u);
    }
}

}  // namespace
