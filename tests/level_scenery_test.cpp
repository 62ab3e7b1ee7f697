// The shipped level scene shows a street a player recognises: kerbs, markings and zebras, lamps, trees
// and signs, buildings in the lots, parked cars on their models, a shelter at every stop and the bus
// with its wheels and windows; every model file it names can be read, and nothing solid in it reaches
// over a street.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/level/RoadNetwork.h"
#include "game/level/StartPointScript.h"
#include "game_fixture.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"
#include "platform/render/model_batch.h"
#include "platform/render/model_instance.h"
#include "platform/render/textures.h"

#include <nlohmann/json.hpp>

namespace {

using engine::GameObject;
using engine::ModelBatch;
using engine::Vec3;

std::string shippedAssets() {
    std::string tests = testing_support::testDataDir();
    return tests.substr(0, tests.rfind("/tests/")) + "/assets";
}

// Copies of each model file a batch draws.
std::map<std::string, int> copiesByFile(const ModelBatch& b) {
    std::map<std::string, int> n;
    for (const auto& in : b.instances) n[b.models[size_t(in.model)]]++;
    return n;
}

// The nearest distance from a box in the ground plane to the segment (0 when they touch).
float boxToSegment(const engine::Bounds& box, Vec3 a, Vec3 b) {
    float best = 1e30f;
    for (int k = 0; k <= 64; ++k) {
        float t = float(k) / 64;
        Vec3 p{a.x + (b.x - a.x) * t, 0, a.z + (b.z - a.z) * t};
        float dx = std::max({box.min.x - p.x, 0.0f, p.x - box.max.x});
        float dz = std::max({box.min.z - p.z, 0.0f, p.z - box.max.z});
        best = std::min(best, std::hypot(dx, dz));
    }
    return best;
}

class LevelSceneryTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        start(shippedAssets());
        game::Database::Instance();
        physics = std::make_unique<engine::PhysicsWorld>(*eng);
        store->setString("LoadingLevel", "40");
        eng->loadScene("1-ASIL BOLUM");
        frames(3);
    }
    void TearDown() override {
        physics.reset();
        stop();
    }
    // The street map the level is played on: the shown child of "Levels" tagged "mekan".
    GameObject* shownMap() {
        GameObject* levels = eng->activeScene().findPath("Levels");
        if (!levels) return nullptr;
        for (auto& c : levels->children())
            if (c->tag == "mekan" && c->activeSelf()) return c.get();
        return nullptr;
    }
    std::unique_ptr<engine::PhysicsWorld> physics;
};

TEST_F(LevelSceneryTest, TheShownMapHasStreetsFurnitureAndBuildingsOnReadableModels) {
    ASSERT_EQ(eng->activeScene().name(), "1-ASIL BOLUM");
    GameObject* map = shownMap();
    ASSERT_NE(map, nullptr);
    GameObject* street = map->findChild("Street");
    GameObject* furniture = map->findChild("Furniture");
    ASSERT_TRUE(street && furniture);
    auto streetCopies = copiesByFile(*street->getComponent<ModelBatch>());
    auto furnitureCopies = copiesByFile(*furniture->getComponent<ModelBatch>());
    for (const char* file : {"models/kerb.glb", "models/marking.glb", "models/zebra.glb"})
        EXPECT_GT(streetCopies[file], 10) << file;
    for (const char* file : {"models/streetlamp.glb", "models/tree.glb", "models/trafficsign.glb"})
        EXPECT_GT(furnitureCopies[file], 10) << file;
    // Kerbs, markings and furniture are seen, never hit.
    EXPECT_FALSE(street->getComponent<engine::Collider>());
    EXPECT_FALSE(furniture->getComponent<engine::Collider>());

    std::set<std::string> styles;
    int buildings = 0;
    for (auto& c : map->children()) {
        if (c->name.rfind("Building_", 0) != 0) continue;
        ++buildings;
        auto* b = c->getComponent<ModelBatch>();
        ASSERT_TRUE(b) << c->name;
        EXPECT_FALSE(b->instances.empty()) << c->name;
        for (const auto& m : b->models) styles.insert(m);
        EXPECT_TRUE(c->getComponent<engine::BoxCollider>()) << c->name;
    }
    EXPECT_GE(buildings, 10);
    EXPECT_GE(styles.size(), 3u);
    for (const auto& s : styles) EXPECT_EQ(s.rfind("models/building_", 0), 0u) << s;

    // Every file any batch of the map names can be read.
    std::vector<GameObject*> todo{map};
    while (!todo.empty()) {
        GameObject* g = todo.back();
        todo.pop_back();
        for (auto& c : g->children()) todo.push_back(c.get());
        if (auto* b = g->getComponent<ModelBatch>()) {
            for (size_t k = 0; k < b->models.size(); ++k)
                EXPECT_TRUE(b->loaded(k)) << g->path() << ": " << b->models[k] << ": " << b->error(k);
        }
    }
}

TEST_F(LevelSceneryTest, EveryStopHasItsShelterBesideItAndTheBusItsWheelsAndWindows) {
    GameObject* map = shownMap();
    GameObject* level = eng->activeScene().findPath("Levels/40");
    ASSERT_TRUE(map && level);
    // The shelters stand on the map, one behind each bay; the level's stops lie in some of the bays.
    std::vector<GameObject*> shelters;
    std::vector<GameObject*> todo{map};
    while (!todo.empty()) {
        GameObject* g = todo.back();
        todo.pop_back();
        for (auto& c : g->children()) todo.push_back(c.get());
        if (g->name == "Shelter") shelters.push_back(g);
    }
    ASSERT_FALSE(shelters.empty());
    for (GameObject* shelter : shelters) {
        auto* b = shelter->getComponent<ModelBatch>();
        ASSERT_TRUE(b) << shelter->path();
        EXPECT_EQ(b->models, std::vector<std::string>{"models/busstop.glb"});
        ASSERT_EQ(b->instances.size(), 1u);
        ASSERT_TRUE(b->loaded(0));
        for (const char* node : {"Shelter", "Roof", "Bench", "SignPole", "Bay"})
            EXPECT_GE(b->modelData(0)->findNode(node), 0) << node;
    }
    int stops = 0;
    for (auto& c : level->children()) {
        if (c->name.rfind("Stop", 0) != 0) continue;
        ++stops;
        float nearest = 1e30f;
        for (GameObject* shelter : shelters) {
            Vec3 d = shelter->transform().position() - c->transform().position();
            nearest = std::min(nearest, std::hypot(d.x, d.z));
        }
        // The shelter's origin is the bay's back kerb, half the bay's depth from the stop.
        EXPECT_LT(nearest, 4.0f) << c->name;
    }
    EXPECT_GE(stops, 2);

    game::StartPointScript* sp = game::StartPointScript::activeScript.get();
    ASSERT_NE(sp, nullptr);
    GameObject* bus = sp->bus.get();
    ASSERT_NE(bus, nullptr);
    ASSERT_TRUE(bus->getComponent<engine::ModelInstance>());
    for (const char* part : {"Glass", "WheelFL", "WheelFR", "WheelRL", "WheelRR"})
        EXPECT_NE(bus->findChild(part), nullptr) << part;
}

TEST_F(LevelSceneryTest, ParkedVehiclesArePaintedModelsWithTheirOwnColliders) {
    GameObject* map = shownMap();
    ASSERT_NE(map, nullptr);
    int parked = 0;
    for (auto& c : map->children()) {
        if (c->name.rfind("ParkedCar", 0) != 0) continue;
        ++parked;
        auto* b = c->getComponent<ModelBatch>();
        ASSERT_TRUE(b) << c->name;
        ASSERT_EQ(b->models.size(), 1u);
        EXPECT_TRUE(b->models[0] == "models/car.glb" || b->models[0] == "models/van.glb") << b->models[0];
        // CarColor has given it a colour of its list as the map was shown.
        EXPECT_TRUE(b->painted()) << c->name;
        auto* box = c->getComponent<engine::BoxCollider>();
        ASSERT_TRUE(box) << c->name;
        EXPECT_GT(box->size().y, 1.0f);
    }
    EXPECT_GT(parked, 0);
}

TEST_F(LevelSceneryTest, NothingSolidOfTheSceneryReachesOverAStreet) {
    // Checked on every map: the colliders of buildings and parks keep clear of every street's centre
    // line by more than a lane.
    GameObject* levels = eng->activeScene().findPath("Levels");
    ASSERT_NE(levels, nullptr);
    int checked = 0;
    for (auto& map : levels->children()) {
        if (map->tag != "mekan") continue;
        auto* net = map->getComponent<game::RoadNetwork>();
        ASSERT_TRUE(net) << map->name;
        for (auto& c : map->children()) {
            bool lot = c->name.rfind("Building_", 0) == 0 || c->name.rfind("Park_", 0) == 0;
            if (!lot) continue;
            auto* box = c->getComponent<engine::BoxCollider>();
            ASSERT_TRUE(box) << c->name;
            engine::Bounds bounds = box->bounds();
            for (size_t e = 0; e + 1 < net->edges.size(); e += 2) {
                Vec3 a = net->nodes[size_t(net->edges[e])], b = net->nodes[size_t(net->edges[e + 1])];
                EXPECT_GT(boxToSegment(bounds, a, b), 3.0f) << map->name << "/" << c->name;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
}

}  // namespace

// Every texture a shipped scene or prefab names is one the game can make; an unknown name is drawn in
// the material's plain colour without a word, which is how a livery once shipped as plain white.
TEST(ShippedTextures, EveryNamedTextureExists) {
    const std::string assets = shippedAssets();
    std::vector<std::string> unknown;
    int named = 0;
    std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& j,
                                                                             const std::string& file) {
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (it.key() == "texture" && it->is_string() && !it->get<std::string>().empty()) {
                    ++named;
                    if (!engine::hasProceduralTexture(it->get<std::string>()))
                        unknown.push_back(file + ": " + it->get<std::string>());
                }
                walk(*it, file);
            }
        } else if (j.is_array()) {
            for (const auto& e : j) walk(e, file);
        }
    };
    for (const char* dir : {"/scenes", "/prefabs"}) {
        for (const auto& entry : std::filesystem::directory_iterator(assets + dir)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            walk(nlohmann::json::parse(in), entry.path().filename().string());
        }
    }
    EXPECT_GT(named, 0);
    EXPECT_TRUE(unknown.empty()) << unknown.size() << " unknown, first: " << unknown.front();
}
