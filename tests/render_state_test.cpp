// Render state: the material field codec, mesh renderer versions, the active camera and sun, and the
// quality level.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/register.h"
#include "platform/core/scene_loader.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality.h"
#include "temp_path.h"

namespace {

using engine::Color;
using engine::Engine;
using engine::GameObject;
using engine::Json;
using engine::Material;
using engine::MeshRenderer;
using engine::QualitySettings;

// The asset directory is not meant to exist: what these tests use comes from code or from the JSON
// they write themselves.
std::unique_ptr<Engine> makeEngine() {
    return std::make_unique<Engine>(engine::EngineConfig{"/tmp/nonexistent-assets"});
}

// Returns the loader's error, or an empty string once the scene is active. A failed load never
// reaches activateScene, so none of its objects can be found in the engine afterwards.
std::string loadScene(Engine& e, const std::string& json) {
    std::string path = testing_support::uniqueTempPath("render_state_test_scene", ".json");
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the loader opens it.
    std::ofstream(path) << json;
    auto result = e.loader().loadSceneFile(path, "RenderTest");
    // Comes before the error check, so the file is deleted whether or not the load worked.
    std::remove(path.c_str());
    if (!result.scene) return result.error;
    e.activateScene(std::move(result.scene));
    return "";
}

// Materials hold no references, so nothing is ever looked up or deferred.
class NoReferences : public engine::LoadContext {
public:
    GameObject* findObject(const std::string&) override { return nullptr; }
    // Deferred work would never be run by this context, so a codec that put some off has to fail
    // the test instead of losing it silently.
    void defer(std::function<std::string()>) override { ADD_FAILURE() << "a material deferred work"; }
};

// A behaviour with a single material field, as game behaviours have.
class TestMaterialHolder : public engine::Component {
    ENGINE_COMPONENT(TestMaterialHolder)
public:
    Material paint;
};
// Makes the type known to the scene loader under this name and binds the JSON key "paint" to the
// field, which lets the scene tests below load it like any other component.
ENGINE_REGISTER(TestMaterialHolder, "TestMaterialHolder", "") {
    t.field("paint", &TestMaterialHolder::paint);
}

// ---------------------------------------------------------------- materials

TEST(RenderMaterial, CodecReadsGivenKeysAndKeepsTheRest) {
    // Each field has a value of its own, so a key missing from the JSON shows up as a kept value
    // and not as a default that happens to match.
    const Material start{"old", Color::red(), "brick"};
    struct Case {
        const char* json;
        Material expected;
    };
    // Two cases are easy to break: a colour of three numbers gets alpha 1, and an empty texture
    // string clears the texture, whereas a missing key leaves "brick" in place.
    for (const Case& c : {
             Case{R"({})", start},
             Case{R"({"name": "asphalt"})", {"asphalt", Color::red(), "brick"}},
             Case{R"({"color": [0, 0, 1]})", {"old", {0, 0, 1, 1}, "brick"}},
             Case{R"({"color": [0.5, 0.25, 0, 0.5], "texture": ""})", {"old", {0.5f, 0.25f, 0, 0.5f}, ""}},
             Case{R"({"name": "glass", "color": [1, 1, 1, 0.25], "texture": "window"})",
                  {"glass", {1, 1, 1, 0.25f}, "window"}},
         }) {
        // A fresh copy per case, so no case sees what the one before it read.
        Material m = start;
        NoReferences ctx;
        EXPECT_EQ(engine::FieldCodec<Material>::read(m, engine::JsonDocument::parse(c.json).root(), ctx), "")
            << c.json;
        EXPECT_EQ(m, c.expected) << c.json;
    }
}

TEST(RenderMaterial, CodecRefusesBadValuesAndLeavesTheFieldAlone) {
    const Material start{"old", Color::red(), "brick"};
    struct Case {
        const char* json;
        const char* mentions;
    };
    // Several cases put a valid name before the bad key. The name "new" must not stick: the read
    // is all or nothing. The word expected in the error is the offending key, or "material" when
    // the value is not an object at all.
    for (const Case& c : {
             Case{R"({"colour": [1, 1, 1]})", "colour"},
             Case{R"({"name": "new", "shine": 1})", "shine"},
             Case{R"({"name": 5})", "name"},
             Case{R"({"name": "new", "color": "red"})", "color"},
             Case{R"({"color": [1, 1]})", "color"},
             Case{R"({"texture": null})", "texture"},
             Case{R"("asphalt")", "material"},
             Case{R"([1, 1, 1])", "material"},
         }) {
        Material m = start;
        NoReferences ctx;
        std::string error =
            engine::FieldCodec<Material>::read(m, engine::JsonDocument::parse(c.json).root(), ctx);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.json << " -> '" << error << "'";
        EXPECT_EQ(m, start) << c.json;
    }
}

TEST(RenderMaterial, WrittenMaterialReadsBackTheSame) {
    const Material m{"bus", {0.2f, 0.4f, 0.6f, 0.8f}, "livery_3"};
    // Differs from m in each field, so a field that write() left out would keep its old value here
    // and fail the comparison.
    Material back{"other", Color::black(), "x"};
    NoReferences ctx;
    // Goes through dumped text and a new parse, so the numbers must survive being printed, as they
    // would in a file.
    ASSERT_EQ(
        engine::FieldCodec<Material>::read(
            back, engine::JsonDocument::parse(engine::FieldCodec<Material>::write(m).dump()).root(), ctx),
        "");
    EXPECT_EQ(back, m);
}

TEST(RenderMaterial, SceneDataFillsMaterialFieldsAndSlots) {
    auto e = makeEngine();
    // Leaves keys out on purpose: the first material has no texture, the second no colour, and the
    // holder's colour has no alpha.
    ASSERT_EQ(loadScene(*e, R"({"objects": [
        {"name": "Ground", "components": [
            {"type": "MeshFilter", "mesh": "plane", "size": [100, 1, 100]},
            {"type": "MeshRenderer", "materials": [
                {"name": "asphalt", "color": [0.3, 0.3, 0.32, 1]},
                {"name": "lines", "texture": "road_lines"}]}]},
        {"name": "Holder", "components": [{"type": "TestMaterialHolder", "paint": {"name": "red", "color": [1, 0, 0]}}]}
    ]})"),
              "");
    GameObject* ground = e->find("Ground");
    auto* renderer = ground->getComponent<MeshRenderer>();
    ASSERT_EQ(renderer->materials.size(), 2u);
    EXPECT_EQ(renderer->materials[0], (Material{"asphalt", {0.3f, 0.3f, 0.32f, 1}, ""}));
    // A new slot starts from a plain material, so the missing colour becomes white. This differs
    // from reading into an existing material, which keeps the colour it had.
    EXPECT_EQ(renderer->materials[1], (Material{"lines", Color::white(), "road_lines"}));
    auto* filter = ground->getComponent<engine::MeshFilter>();
    EXPECT_EQ(filter->shape(), engine::MeshShape::Plane);
    EXPECT_EQ(filter->size, (engine::Vec3{100, 1, 100}));
    EXPECT_EQ(e->find("Holder")->getComponent<TestMaterialHolder>()->paint,
              (Material{"red", Color::red(), ""}));
}

TEST(RenderMaterial, BadMaterialInSceneDataFailsTheLoadNamingTheField) {
    struct Case {
        const char* component;
        const char* field;
        const char* mentions;
    };
    // One bad value at each level: an unknown key in the second slot, an object where the list of
    // slots belongs, and a string among a colour's numbers.
    for (const Case& c :
         {Case{"MeshRenderer", R"("materials": [{"name": "a"}, {"name": "b", "shine": 2}])", "shine"},
          Case{"MeshRenderer", R"("materials": {"name": "a"})", "array"},
          Case{"TestMaterialHolder", R"("paint": {"color": [1, "0", 0]})", "number"}}) {
        auto e = makeEngine();
        // Puts the component's type and its bad field into a one-object scene, so the cases differ
        // only in those two parts.
        std::string error =
            loadScene(*e, std::string(R"({"objects": [{"name": "Thing", "components": [{"type": ")") +
                              c.component + R"(", )" + c.field + "}]}]}");
        // The error must name the component followed by a dot, as in "MeshRenderer.", so that
        // whoever edits the scene can find the field.
        EXPECT_NE(error.find(std::string(c.component) + "."), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        // One bad field refuses the whole scene; the object that held it must not appear without
        // it.
        EXPECT_EQ(e->find("Thing"), nullptr);
    }
}

TEST(RenderMaterial, MeshShapesByName) {
    struct Case {
        const char* name;
        engine::MeshShape shape;
    };
    // Names are matched with their case, so "Box" is Unknown. An empty name is None, a mesh left
    // out, and is kept apart from a name that was not recognised.
    for (const Case& c : {Case{"", engine::MeshShape::None}, Case{"box", engine::MeshShape::Box},
                          Case{"cylinder", engine::MeshShape::Cylinder},
                          Case{"plane", engine::MeshShape::Plane}, Case{"sphere", engine::MeshShape::Sphere},
                          Case{"Box", engine::MeshShape::Unknown}, Case{"cube", engine::MeshShape::Unknown}})
        EXPECT_EQ(engine::MeshFilter::shapeOf(c.name), c.shape) << c.name;
}

// ---------------------------------------------------------------- mesh renderer

TEST(RenderMeshRenderer, VersionChangesWithTheMaterialsAndOnlyThen) {
    auto e = makeEngine();
    auto* r = e->createObject("Mesh")->addComponent<MeshRenderer>();
    // Selects the const overload of material(), which returns a plain material for an empty list.
    // The overload for a non-const renderer creates slot 0 instead, as the write further down
    // shows.
    const MeshRenderer& constRef = *r;
    EXPECT_EQ(constRef.material().name, "");  // no slot: a plain material, none created
    EXPECT_TRUE(r->materials.empty());

    // Two reads without a change in between must agree, otherwise asking for the version would
    // itself look like a change.
    uint64_t v = r->version();
    EXPECT_EQ(r->version(), v);
    r->material().name = "created";  // creates slot 0
    ASSERT_EQ(r->materials.size(), 1u);
    EXPECT_NE(r->version(), v);

    struct Step {
        const char* what;
        std::function<void()> change;
        bool changes;
    };
    // The steps share one renderer and depend on their order: "same material again" repeats what
    // the step before it set, and the write to materials[1] needs the two slots that setMaterials
    // made.
    const std::vector<Step> steps = {
        {"read only", [&] { (void)r->material().name; }, false},
        {"setMaterial",
         [&] {
             r->setMaterial({"cheap", Color::white(), ""});
         },
         true},
        {"same material again",
         [&] {
             r->setMaterial({"cheap", Color::white(), ""});
         },
         false},
        {"colour through material()", [&] { r->material().color = Color::green(); }, true},
        {"setMaterials",
         [&] {
             r->setMaterials({{"a", Color::white(), ""}, {"b", Color::white(), ""}});
         },
         true},
        {"direct write to a slot", [&] { r->materials[1].texture = "rust"; }, true},
        {"direct clear", [&] { r->materials.clear(); }, true},
    };
    for (const Step& s : steps) {
        // Compares only for a difference, so the test does not fix how the number moves. The last
        // two steps write to the public vector without calling a setter, and the version must
        // still notice them.
        uint64_t before = r->version();
        s.change();
        EXPECT_EQ(r->version() != before, s.changes) << s.what;
    }
}

// ---------------------------------------------------------------- camera and sun

TEST(RenderCamera, MainIsTheEnabledActiveCameraWithTheHighestDepth) {
    struct Case {
        const char* what;
        bool highEnabled, highActive;
        const char* expected;
    };
    // Switches off the highest camera in two ways, by its component and by its object; either one
    // must take it out of the choice.
    for (const Case& c : {Case{"highest depth", true, true, "High"}, Case{"disabled", false, true, "Low"},
                          Case{"inactive", true, false, "Low"}}) {
        auto e = makeEngine();
        // With no camera in the engine the result is null, so callers have to check for it.
        EXPECT_EQ(engine::Camera::main(*e), nullptr);
        // A negative depth does not exclude a camera. Low still wins with -1 when High is out,
        // because it is then the only usable one.
        e->createObject("Low")->addComponent<engine::Camera>()->depth = -1;
        GameObject* highObj = e->createObject("High");
        auto* high = highObj->addComponent<engine::Camera>();
        high->depth = 3;
        e->createObject("Mid")->addComponent<engine::Camera>()->depth = 1;
        // Mid stays disabled in each case. Its depth of 1 beats Low's -1, so a choice that ignored
        // the enabled flag would return Mid whenever High is out.
        e->find("Mid")->getComponent<engine::Camera>()->setEnabled(false);
        high->setEnabled(c.highEnabled);
        highObj->setActive(c.highActive);
        engine::Camera* main = engine::Camera::main(*e);
        ASSERT_NE(main, nullptr) << c.what;
        EXPECT_EQ(main->gameObject().name, c.expected) << c.what;
    }
}

TEST(RenderCamera, SunIsTheFirstUsableDirectionalLight) {
    auto e = makeEngine();
    EXPECT_EQ(engine::Light::sun(*e), nullptr);
    // The two lights that must be passed over are created first, one disabled and one of another
    // type, so simply taking the first light would fail.
    auto* off = e->createObject("Off")->addComponent<engine::Light>();
    off->setEnabled(false);
    auto* point = e->createObject("Point")->addComponent<engine::Light>();
    point->type = 1;
    // Its type is left as created, which counts as directional. Second is just as usable, so only
    // the order of creation decides between them.
    auto* sun = e->createObject("Sun")->addComponent<engine::Light>();
    e->createObject("Second")->addComponent<engine::Light>();
    EXPECT_EQ(engine::Light::sun(*e), sun);
    // Deactivating the object is enough to hand the role to the next light, without touching the
    // component.
    sun->gameObject().setActive(false);
    EXPECT_EQ(engine::Light::sun(*e)->gameObject().name, "Second");
}

// ---------------------------------------------------------------- quality

class RenderQuality : public testing::Test {
protected:
    // The level is shared by the whole process, so it is saved before and restored after each
    // test; otherwise the tests run later would start from whatever level was set last.
    void SetUp() override { saved_ = QualitySettings::level(); }
    void TearDown() override { QualitySettings::setLevel(saved_); }
    int saved_ = 0;
};

TEST_F(RenderQuality, LevelIsClampedAndNamed) {
    EXPECT_EQ(QualitySettings::count(), 6);
    struct Case {
        int in, out;
    };
    // Values outside 0 to 5 go to the nearest end, so -3 gives 0 and 7 gives 5. The second
    // argument is true only for 0, the one even input.
    for (const Case& c : {Case{3, 3}, Case{-3, 0}, Case{0, 0}, Case{5, 5}, Case{7, 5}, Case{1, 1}}) {
        QualitySettings::setLevel(c.in, c.in % 2 == 0);
        EXPECT_EQ(QualitySettings::level(), c.out) << c.in;
    }
    EXPECT_STREQ(QualitySettings::name(0), "Very Low");
    EXPECT_STREQ(QualitySettings::name(2), "Medium");
    EXPECT_STREQ(QualitySettings::name(5), "Ultra");
    // An index out of range gives an empty string, not null, and is not clamped the way a level
    // is.
    EXPECT_STREQ(QualitySettings::name(6), "");
    EXPECT_STREQ(QualitySettings::name(-1), "");
}

TEST_F(RenderQuality, ListenersHearEachChangeUntilRemoved) {
    // Starts from a known level, so the step to 4 is a real change whatever level was set before.
    QualitySettings::setLevel(1);
    std::vector<int> heard, second;
    // The callbacks hold references to local vectors, so both must be removed before the test
    // ends, or a later change of level would write to vectors that are gone.
    int id = QualitySettings::addListener([&](int level) { heard.push_back(level); });
    int id2 = QualitySettings::addListener([&](int level) { second.push_back(level); });
    QualitySettings::setLevel(4);
    QualitySettings::setLevel(4);   // no change
    // Listeners get the level after clamping, 5 here and not the 99 that was asked for. In the
    // same way the -1 below is heard as 0.
    QualitySettings::setLevel(99);  // clamps to 5
    QualitySettings::setLevel(-1);
    QualitySettings::removeListener(id);
    QualitySettings::setLevel(2);
    QualitySettings::removeListener(id2);
    QualitySettings::setLevel(3);
    // The repeated 4 adds no entry. The change to 2 comes after the first listener was removed, so
    // only the second hears it, and the change to 3 reaches neither.
    EXPECT_EQ(heard, (std::vector<int>{4, 5, 0}));
    EXPECT_EQ(second, (std::vector<int>{4, 5, 0, 2}));
}

}  // namespace
