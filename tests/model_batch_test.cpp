// Model batches: many copies of a few model files drawn from one object. Scene data and its refusals,
// files that cannot be read, painting (and CarColor's paint on a batch), and drawing offscreen: copies
// culled one by one, the placeholder box, the paint on the body.
#include "platform/render/model_batch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "game/garage/CarColor.h"
#include "offscreen_gl.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_loader.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/model.h"
#include "temp_path.h"

namespace {

using engine::GameObject;
using engine::ModelBatch;
using engine::Vec3;
using nlohmann::json;

const std::string kAssets = STOPLINE_DEFAULT_ASSETS;

class ModelBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::setStderr(false);
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{kAssets, 3});
    }
    void TearDown() override {
        eng.reset();
        for (const auto& f : files) std::remove(f.c_str());
        engine::log::setStderr(true);
    }
    // Loads a scene of the given objects from a scratch file; empty with the loader's message on failure.
    std::string load(const json& objects) {
        std::string path = testing_support::uniqueTempPath("batch_scene", ".json");
        files.push_back(path);
        std::ofstream(path) << json{{"objects", objects}}.dump();
        engine::SceneLoader loader(kAssets);
        auto r = loader.loadSceneFile(path, "Batch");
        if (!r.scene) return r.error;
        eng->activateScene(std::move(r.scene));
        eng->frame(1.0f / 60.0f);
        return "";
    }
    static json batchObject(const std::string& name, json models, json instances,
                            json extra = json::object()) {
        json c = {{"type", "ModelBatch"}, {"models", models}, {"instances", instances}};
        c.update(extra);
        return {{"name", name}, {"components", json::array({c})}};
    }
    ModelBatch* batch(const std::string& name) {
        GameObject* g = eng->find(name);
        return g ? g->getComponent<ModelBatch>() : nullptr;
    }
    static bool logged(const std::string& text) {
        for (const auto& line : engine::log::history())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::unique_ptr<engine::Engine> eng;
    std::vector<std::string> files;
};

TEST_F(ModelBatchTest, InstancesReadInTheirThreeFormsAndBuildNoChildObjects) {
    ASSERT_EQ(load(json::array({batchObject(
                  "Furniture", {"models/bench.glb", "models/tree.glb"},
                  {{0, 1, 0, 2, 90}, {1, -3.5, 0.25, 4, 45, 1.5}, {0, 5, 0, -6, 180, 1, 2, 3}})})),
              "");
    ModelBatch* b = batch("Furniture");
    ASSERT_TRUE(b);
    ASSERT_EQ(b->instances.size(), 3u);
    const auto& i0 = b->instances[0];
    EXPECT_EQ(i0.model, 0);
    EXPECT_EQ(i0.position, Vec3(1, 0, 2));
    EXPECT_FLOAT_EQ(i0.yaw, 90);
    EXPECT_EQ(i0.scale, Vec3(1, 1, 1));
    EXPECT_EQ(b->instances[1].model, 1);
    EXPECT_EQ(b->instances[1].position, Vec3(-3.5f, 0.25f, 4));
    EXPECT_EQ(b->instances[1].scale, Vec3(1.5f, 1.5f, 1.5f));
    EXPECT_EQ(b->instances[2].scale, Vec3(1, 2, 3));
    EXPECT_TRUE(b->loaded(0));
    EXPECT_TRUE(b->loaded(1));
    EXPECT_GE(b->modelData(1)->findNode("Crown"), 0);
    // Three copies of two files cost one object and no children.
    EXPECT_TRUE(eng->find("Furniture")->children().empty());
}

TEST_F(ModelBatchTest, MalformedInstancesFailTheLoadNamingTheField) {
    const json bad[] = {
        json::array({0, 1, 2, 3}),           // too short
        json::array({0, 1, 2, 3, 4, 5, 6}),  // seven numbers
        json::array({0.5, 1, 2, 3, 4}),      // a fraction for the model
        json::array({-1, 1, 2, 3, 4}),       // a negative model
        json::array({0, 1, "two", 3, 4}),    // not a number
        json{{"model", 0}},                  // an object
    };
    for (const json& instance : bad) {
        SCOPED_TRACE(instance.dump());
        std::string error = load(json::array({batchObject("Broken", {"models/bench.glb"}, {instance})}));
        EXPECT_NE(error.find("instances"), std::string::npos) << error;
        EXPECT_NE(error.find("Broken"), std::string::npos) << error;
    }
}

TEST_F(ModelBatchTest, AFileThatCannotBeReadIsLoggedWithItsReasonAndTheSceneGoesOn) {
    std::string broken = testing_support::uniqueTempPath("broken", ".glb");
    files.push_back(broken);
    std::ofstream(broken) << "glTF but not really";
    ASSERT_EQ(load(json::array(
                  {batchObject("Street", {broken, "models/kerb.glb", "models/absent.glb"},
                               {{0, 0, 0, 0, 0}, {1, 2, 0, 0, 0}, {2, 4, 0, 0, 0}, {7, 0, 0, 0, 0}})})),
              "");
    ModelBatch* b = batch("Street");
    ASSERT_TRUE(b);
    // The copy naming no entry of the list is dropped when the object is made, and says so.
    EXPECT_EQ(b->instances.size(), 3u);
    EXPECT_TRUE(logged("name no model of its list"));
    EXPECT_FALSE(b->loaded(0));
    EXPECT_FALSE(b->error(0).empty());
    EXPECT_TRUE(logged(broken)) << "no log line names " << broken;
    EXPECT_TRUE(b->loaded(1));
    EXPECT_FALSE(b->loaded(2));
    EXPECT_NE(b->error(2).find("cannot open"), std::string::npos) << b->error(2);
    EXPECT_TRUE(logged("models/absent.glb"));
    for (int i = 0; i < 10; ++i) eng->frame(1.0f / 60.0f);
    EXPECT_EQ(eng->activeScene().name(), "Batch");
}

TEST_F(ModelBatchTest, CarColorPaintsABatchedVehicleFromItsList) {
    json car =
        batchObject("ParkedCar0", {"models/car.glb"}, {{0, 0, 0, 0, 90}}, {{"paintMaterial", "paint"}});
    json colors = {{0.8, 0.1, 0.1, 1}, {0.1, 0.3, 0.8, 1}};
    car["components"].push_back(
        {{"type", "CarColor"}, {"carColor", colors}, {"car", "ParkedCar0"}, {"material", 0}});
    ASSERT_EQ(load(json::array({car})), "");
    ModelBatch* b = batch("ParkedCar0");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->painted());
    engine::Color c = b->paintColor;
    EXPECT_TRUE(c == engine::Color(0.8f, 0.1f, 0.1f, 1) || c == engine::Color(0.1f, 0.3f, 0.8f, 1));
}

// ---------------------------------------------------------------- drawn offscreen

class ModelBatchRender : public ModelBatchTest, protected testing_support::OffscreenGl {
protected:
    void SetUp() override {
        ModelBatchTest::SetUp();
        std::string why;
        if (!openWindow(320, 180, &why)) GTEST_SKIP() << testing_support::kNoOffscreenContext << why;
        ASSERT_TRUE(startRenderer(*eng, &why)) << why;
    }
    void TearDown() override {
        closeOffscreen();
        ModelBatchTest::TearDown();
    }
    // Adds a camera and a sun to the loaded scene.
    engine::Camera* cameraAt(Vec3 pos, Vec3 target) {
        GameObject* sun = eng->createObject("Sun");
        sun->transform().lookAt({-0.4f, -0.8f, 0.3f});
        sun->addComponent<engine::Light>();
        GameObject* g = eng->createObject("Camera");
        g->transform().setPosition(pos);
        g->transform().lookAt(target);
        auto* cam = g->addComponent<engine::Camera>();
        cam->clearColor = {0, 0, 0, 1};
        return cam;
    }
    engine::ImageData frame() { return drawFrame(*eng); }
};

TEST_F(ModelBatchRender, CopiesOutOfViewOrBeyondTheirReachAreCulledOneByOne) {
    // The camera at the origin looks along +Z with a far clip of 100 m.
    ASSERT_EQ(
        load(json::array({batchObject("Lamps", {"models/streetlamp.glb"},
                                      {{0, 0, 0, 20, 0},     // ahead: drawn
                                       {0, 0, 0, -20, 0},    // behind the camera
                                       {0, 60, 0, 20, 0},    // far off to the right
                                       {0, 0, 0, 160, 0}}),  // beyond the far clip
                          batchObject("Benches", {"models/bench.glb"}, {{0, 0, 0, 10, 0}, {0, 0, 0, 60, 0}},
                                      {{"drawDistance", 30.0}})})),
        "");
    engine::Camera* cam = cameraAt({0, 2, 0}, {0, 2, 10});
    cam->farClip = 100;
    frame();
    const engine::RenderStats& s = renderer->stats();
    EXPECT_EQ(s.batchInstances, 2);  // one lamp, the near bench
    EXPECT_EQ(s.batchCulled, 4);
    EXPECT_GT(s.objects, 2);  // a lamp is several meshes
    // The copies live in their object's space: turned round, the lamps behind come into view.
    eng->find("Lamps")->transform().setEulerAngles({0, 180, 0});
    eng->find("Benches")->setActive(false);
    frame();
    EXPECT_EQ(renderer->stats().batchInstances, 1);
    EXPECT_EQ(renderer->stats().batchCulled, 3);
}

TEST_F(ModelBatchRender, EveryCopyOfABrokenFileIsAVisiblePlaceholder) {
    std::string broken = testing_support::uniqueTempPath("broken", ".glb");
    files.push_back(broken);
    std::ofstream(broken) << "nope";
    ASSERT_EQ(load(json::array({batchObject("Broken", {broken}, {{0, -2, 0, 10, 0}, {0, 2, 0, 10, 0}},
                                            {{"placeholderSize", {1.5, 2.0, 1.5}}})})),
              "");
    cameraAt({0, 1, 0}, {0, 1, 10});
    engine::ImageData img = frame();
    auto magenta = [](int r, int g, int b) { return r > 80 && g < 30 && b > 60; };
    EXPECT_GT(countPixels(img, magenta), 800);
    EXPECT_EQ(renderer->stats().batchInstances, 2);
    // Both boxes: magenta on either side of the middle of the picture.
    int left = 0, right = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = &img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
            if (magenta(p[0], p[1], p[2])) (x < img.width / 2 ? left : right)++;
        }
    EXPECT_GT(left, 200);
    EXPECT_GT(right, 200);
}

TEST_F(ModelBatchRender, PaintColoursTheBodyAndNothingElse) {
    // Seen from its right, a car's painted body fills much of the view.
    ASSERT_EQ(load(json::array(
                  {batchObject("Car", {"models/car.glb"}, {{0, 0, 0, 0, 0}}, {{"paintMaterial", "paint"}})})),
              "");
    cameraAt({5.5f, 1.0f, 0}, {0, 0.7f, 0});
    auto red = [](int r, int g, int b) { return r > 120 && g < 60 && b < 60; };
    auto green = [](int r, int g, int b) { return g > 120 && r < 60 && b < 60; };
    engine::ImageData img = frame();
    EXPECT_LT(countPixels(img, red), 20) << "unpainted, the body keeps the file's colour";
    ModelBatch* b = batch("Car");
    b->paintColor = {1, 0, 0, 1};
    img = frame();
    int painted = countPixels(img, red);
    EXPECT_GT(painted, 320 * 180 / 20);
    // The windows and the tyres are not paint.
    EXPECT_GT(countPixels(img, [](int r, int g, int b) { return r < 45 && g < 50 && b < 60; }), 300);
    b->paintColor = {0, 1, 0, 1};
    img = frame();
    EXPECT_LT(countPixels(img, red), 20);
    EXPECT_GT(countPixels(img, green), painted / 2);
    // A batch that names no paint material ignores the colour.
    b->paintMaterial.clear();
    img = frame();
    EXPECT_LT(countPixels(img, green), 20);
}

}  // namespace
