// Scene and prefab files: building, references, prefab overrides, bad files and background loads.
#include "platform/core/scene_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "temp_path.h"

namespace {

using engine::GameObject;
using ::testing::HasSubstr;

// The step for each frame the tests run. Expectations count frames, never seconds, so a frame is
// one update whatever this value is.
constexpr float kSixtieth = 1.0f / 60.0f;

// Found by cutting the source path at its last slash, so the directory is only as absolute as the
// path the compiler was given for this file. With a relative path the tests must run from the
// matching working directory.
std::string assetsDir() {
    std::string f = __FILE__;
    return f.substr(0, f.find_last_of('/')) + "/data/assets";
}

// Has one registered field of every kind the scene files here set: numbers, text, an object
// reference, a component reference, an event and a list of references. The handlers cover an int,
// a float and no argument.
class TestLoaderPart : public engine::Behaviour {
    ENGINE_COMPONENT(TestLoaderPart)
public:
    int count = 0;
    float speed = 0;
    std::string label;
    engine::Ref<GameObject> target;
    engine::Ref<TestLoaderPart> peer;
    engine::Event clicked;
    std::vector<engine::Ref<GameObject>> doors;
    // Not registered, so no file can set it. It counts frames in which the part really ran, which
    // is how the tests tell a live scene from a stalled one.
    int updates = 0;

    void onUpdate() override { ++updates; }
    // Adds rather than assigns, so a call that runs twice, or reaches the wrong part, shows in the
    // total.
    void Add(int n) { count += n; }
    void Scale(float f) { speed = f; }
    void Hit() {}
};
// The quoted names are the keys that files use and that error messages repeat, as in
// 'TestLoaderPart.count'. Renaming one here breaks the JSON assets and the expected messages
// further down.
ENGINE_REGISTER(TestLoaderPart, "TestLoaderPart", "") {
    t.field("count", &TestLoaderPart::count);
    t.field("speed", &TestLoaderPart::speed);
    t.field("label", &TestLoaderPart::label);
    t.field("target", &TestLoaderPart::target);
    t.field("peer", &TestLoaderPart::peer);
    t.field("clicked", &TestLoaderPart::clicked);
    t.field("doors", &TestLoaderPart::doors);
    t.method("Add", &TestLoaderPart::Add);
    t.method("Scale", &TestLoaderPart::Scale);
    t.method("Hit", &TestLoaderPart::Hit);
}

// Inherits the fields and handlers of TestLoaderPart through the registry.
class TestLoaderPlus : public TestLoaderPart {
    ENGINE_COMPONENT(TestLoaderPlus)
public:
    int extra = 0;
};
// The last argument names the base type, through which count, clicked and the rest become usable
// in files. Only the added field is listed.
ENGINE_REGISTER(TestLoaderPlus, "TestLoaderPlus", "TestLoaderPart") {
    t.field("extra", &TestLoaderPlus::extra);
}

// Null means either that no object has this path or that it carries no such part. A TestLoaderPlus
// is found as well, since lookup by the base type accepts derived components.
TestLoaderPart* partAt(engine::Scene& scene, const std::string& path) {
    GameObject* g = scene.findPath(path);
    return g ? g->getComponent<TestLoaderPart>() : nullptr;
}

// A current scene with one updating part, built in code so that no file is involved.
std::unique_ptr<engine::Scene> currentScene() {
    auto scene = std::make_unique<engine::Scene>("Current");
    auto root = std::make_unique<GameObject>("Keep");
    root->addComponent<TestLoaderPart>();
    scene->addRoot(std::move(root));
    return scene;
}

// Counts lines, not occurrences. The history outlives a single test, so callers clear it before
// the action they measure.
int logLinesWith(const std::string& needle) {
    auto& h = engine::log::history();
    return int(std::count_if(h.begin(), h.end(),
                             [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
}

void writeFile(const std::string& path, const std::string& text) {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // loader can read the file as soon as the call returns. Existing content is replaced, which
    // lets a test reuse one path.
    std::ofstream(path, std::ios::binary) << text;
}

int countObjects(const GameObject& g) {
    // Starts at 1 for the object itself, so a leaf counts 1 and a parent with two leaves counts 3.
    int n = 1;
    for (auto& c : g.children()) n += countObjects(*c);
    return n;
}

// ---------------------------------------------------------------- good files

TEST(SceneLoader, BuildsObjectsFieldsReferencesAndEvents) {
    engine::SceneLoader loader(assetsDir());
    auto r = loader.loadScene("Good");
    ASSERT_TRUE(r.scene) << r.error;
    EXPECT_EQ(r.scene->name(), "Good");
    EXPECT_EQ(r.scene->buildIndex(), 3);

    GameObject* root = r.scene->findPath("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tag, "Stop");
    EXPECT_EQ(root->transform().localPosition(), (engine::Vec3{1, 2, 3}));
    EXPECT_NEAR(root->transform().localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(root->transform().localScale(), (engine::Vec3{2, 2, 2}));

    auto* part = partAt(*r.scene, "Root");
    auto* child = partAt(*r.scene, "Root/Child");
    ASSERT_NE(part, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(part->count, 3);
    EXPECT_FLOAT_EQ(part->speed, 1.5f);
    EXPECT_EQ(part->label, "root");
    // The same child is reached in two ways: target holds the object, peer the component on it.
    EXPECT_EQ(part->target.get(), &child->gameObject());
    EXPECT_EQ(part->peer.get(), child);
    EXPECT_FALSE(child->enabled());
    // A reference that points to nothing tests as false instead of being an error.
    EXPECT_FALSE(child->target);

    // One invoke runs all the calls bound in the file, which change the child's count, speed and
    // active state. The child part is disabled, as checked above, and the calls still reach it.
    part->clicked.invoke();
    EXPECT_EQ(child->count, 3);
    EXPECT_FLOAT_EQ(child->speed, 3.0f);  // an integer literal feeds a float handler
    EXPECT_FALSE(child->gameObject().activeSelf());

    // The lookup returns the base type. The cast proves that the loader built the derived class
    // and not just a TestLoaderPart with the same fields.
    auto* plus = dynamic_cast<TestLoaderPlus*>(partAt(*r.scene, "Plus"));
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(plus->count, 4);
    EXPECT_EQ(plus->extra, 2);
    plus->clicked.invoke();  // bound through the base type's name
    EXPECT_EQ(plus->count, 5);
}

TEST(SceneEvent, ListenersFollowBoundCallsAndMayRemoveThemselves) {
    engine::Engine eng(engine::EngineConfig{assetsDir(), 1});
    auto* target = eng.createObject("Target")->addComponent<TestLoaderPart>();
    engine::Event ev;
    // A call bound in code instead of a file: Add on the target's TestLoaderPart with the integer
    // 5. The other argument slots are unused for this kind.
    ev.calls.push_back(
        {&target->gameObject(), "TestLoaderPart", "Add", {engine::EventArg::Kind::Int, 5, 0, "", false}});
    std::vector<std::string> order;
    int self = 0;
    // A Ref rather than a raw pointer, because the listener below still runs after the target is
    // destroyed. It then reads as null and the listener reports -1.
    engine::Ref<TestLoaderPart> seen = target;
    ev.addListener([&] { order.push_back("first saw " + std::to_string(seen ? seen->count : -1)); });
    // The id is known only once addListener has returned, so the lambda captures the variable by
    // reference and reads it later, during invoke.
    self = ev.addListener([&] {
        order.push_back("once");
        ev.removeListener(self);
    });
    int third = ev.addListener([&] { order.push_back("third"); });

    // The bound Add runs before any listener, hence 5 and not 0 in the first entry. "third" must
    // still follow although "once" removes itself in the middle of the round.
    ev.invoke();
    EXPECT_EQ(order, (std::vector<std::string>{"first saw 5", "once", "third"}));
    // Only the first listener is left now. The second invoke adds another 5, so it sees 10, and
    // the list grows from three entries to four.
    ev.removeListener(third);
    ev.invoke();
    EXPECT_EQ(order.back(), "first saw 10");
    // The bound call is not counted: it is still in ev.calls and ran in the round just made.
    EXPECT_EQ(ev.listenerCount(), 1u);

    // A frame passes between the destroy and the next invoke, so the event meets a target that is
    // really gone and not one still waiting to be removed.
    eng.destroy(&target->gameObject());
    eng.frame(kSixtieth);
    ev.invoke();  // a destroyed target is skipped
    // Three entries from the first invoke and one from each of the other two: the listener runs
    // even though the bound call has no target.
    EXPECT_EQ(order.size(), 5u);
    EXPECT_EQ(order.back(), "first saw -1");
}

TEST(SceneLoader, BuildsAFileOutsideTheAssets) {
    engine::SceneLoader loader(assetsDir());
    std::string path = assetsDir() + "/scenes/Good.json";
    // Name and build index come from the caller here. The same file loaded through loadScene is
    // called "Good" and has index 3.
    auto r = loader.loadSceneFile(path, "Elsewhere", 5);
    ASSERT_TRUE(r.scene) << r.error;
    EXPECT_EQ(r.scene->name(), "Elsewhere");
    EXPECT_EQ(r.scene->buildIndex(), 5);
    EXPECT_NE(partAt(*r.scene, "Root/Child"), nullptr);

    // A missing file is reported through the result like any other fault, with an empty scene and
    // the path in the message.
    auto missing = loader.loadSceneFile(assetsDir() + "/scenes/Absent.json", "Absent");
    EXPECT_FALSE(missing.scene);
    EXPECT_THAT(missing.error, HasSubstr("scenes/Absent.json"));
}

TEST(SceneLoader, PrefabInstancesTakeOverridesAndResolveTheirOwnReferences) {
    engine::SceneLoader loader(assetsDir());
    auto r = loader.loadScene("PrefabScene");
    ASSERT_TRUE(r.scene) << r.error;

    auto* busA = partAt(*r.scene, "BusA");
    auto* wheelA = partAt(*r.scene, "BusA/Wheel");
    auto* busB = partAt(*r.scene, "BusB");
    auto* wheelB = partAt(*r.scene, "BusB/Wheel");
    ASSERT_TRUE(busA && wheelA && busB && wheelB);

    // The instance places the prefab's root, while the override below reaches a child inside it.
    EXPECT_EQ(r.scene->findPath("BusA")->transform().localPosition(), (engine::Vec3{5, 0, 0}));
    EXPECT_EQ(wheelA->count, 7);  // overridden child field
    EXPECT_EQ(wheelB->count, 2);  // the prefab's own value
    // A component entry on the instance merges into the prefab's component instead of adding one.
    EXPECT_EQ(r.scene->findPath("BusB")->getComponents<TestLoaderPart>().size(), 1u);
    EXPECT_EQ(busB->label, "second");
    EXPECT_EQ(busB->count, 1);

    // Paths inside the prefab resolve within each instance.
    EXPECT_EQ(busA->target.get(), &wheelA->gameObject());
    EXPECT_EQ(busA->peer.get(), wheelA);
    EXPECT_EQ(busB->target.get(), &wheelB->gameObject());
    EXPECT_EQ(busB->peer.get(), wheelB);

    // Scene paths may reach into instances.
    auto* depot = partAt(*r.scene, "Depot");
    ASSERT_NE(depot, nullptr);
    // Depot points into both instances, whose inner names are the same. Only the instance's name
    // at the head of the path tells the two wheels apart.
    EXPECT_EQ(depot->target.get(), &wheelB->gameObject());
    EXPECT_EQ(depot->peer.get(), wheelA);
}

TEST(SceneLoader, InstantiatedPrefabsAreIndependentCopies) {
    engine::Engine eng(engine::EngineConfig{assetsDir(), 1});
    GameObject* first = eng.instantiate("TestBus");
    GameObject* second = eng.instantiate("TestBus");
    ASSERT_TRUE(first && second);
    auto* a = first->getComponent<TestLoaderPart>();
    auto* b = second->getComponent<TestLoaderPart>();
    // Each copy must point to its own Wheel. If references were resolved once per prefab, both
    // would lead to the same object.
    EXPECT_EQ(a->target.get(), first->findChild("Wheel"));
    EXPECT_EQ(b->target.get(), second->findChild("Wheel"));
    // Writing to one copy and reading the other shows that they share no component state.
    a->count = 40;
    EXPECT_EQ(b->count, 1);
    EXPECT_EQ(eng.instantiate("TestNoSuchPrefab"), nullptr);
}

// The n-th entry of a type on an instance addresses the n-th component of that type; each entry's
// lists (references, events) land in its own component, whatever the entries before it did.
TEST(SceneLoader, RepeatedComponentTypesOnAnInstanceAddressTheirOwnComponents) {
    engine::SceneLoader loader(assetsDir());
    auto r = loader.loadScene("TwinScene");
    ASSERT_TRUE(r.scene) << r.error;
    GameObject* twin = r.scene->findPath("Twin");
    ASSERT_NE(twin, nullptr);
    auto parts = twin->getComponents<TestLoaderPart>();
    ASSERT_EQ(parts.size(), 2u);
    GameObject* a = twin->findChild("A");
    GameObject* b = twin->findChild("B");
    // The two parts are told apart by their order on the object, so the counts 1 and 2 also check
    // that this order is kept.
    EXPECT_EQ(parts[0]->count, 1);
    EXPECT_EQ(parts[1]->count, 2);
    ASSERT_EQ(parts[0]->doors.size(), 1u);
    EXPECT_EQ(parts[0]->doors[0].get(), a);
    ASSERT_EQ(parts[1]->doors.size(), 3u);
    EXPECT_EQ(parts[1]->doors[0].get(), b);
    EXPECT_EQ(parts[1]->doors[1].get(), a);
    EXPECT_EQ(parts[1]->doors[2].get(), b);

    parts[0]->clicked.invoke();
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    parts[1]->clicked.invoke();
    EXPECT_FALSE(b->activeSelf());
    // Both events have been invoked by now. Together they raised the first part from 1 to 6 and
    // left the second at 2, although one of the events belongs to the second.
    EXPECT_EQ(parts[0]->count, 6);  // a bound call reaches the first part of its type
    EXPECT_EQ(parts[1]->count, 2);

    // A list set twice on one component (the instance, then an override of its root): the last wins.
    GameObject* again = r.scene->findPath("Again");
    ASSERT_NE(again, nullptr);
    auto* first = again->getComponents<TestLoaderPart>().at(0);
    ASSERT_EQ(first->doors.size(), 3u);
    // All three entries must be B: an entry left over from the earlier list would show up here as
    // another object.
    for (auto& d : first->doors) EXPECT_EQ(d.get(), again->findChild("B"));

    // The same with a type the prefab lacks: the instance adds it, the override sets it again.
    GameObject* third = r.scene->findPath("Third");
    ASSERT_NE(third, nullptr);
    auto* plus = third->getComponent<TestLoaderPlus>();
    ASSERT_NE(plus, nullptr);
    // The override has to find the component the instance just added. Adding another would give
    // two, with the lists split between them.
    EXPECT_EQ(third->getComponents<TestLoaderPlus>().size(), 1u);
    ASSERT_EQ(plus->doors.size(), 3u);
    for (auto& d : plus->doors) EXPECT_EQ(d.get(), third->findChild("B"));
}

// The report's case on a shipped bus: a second MaterialLoader entry has no component to address.
TEST(SceneLoader, ASecondEntryBeyondTheShippedPrefabsComponentsIsRefused) {
    std::string path = testing_support::uniqueTempPath("twin-golf", ".json");
    writeFile(path, R"({"objects": [{"prefab": "golf", "components": [)"
                    R"({"type": "MaterialLoader", "busDoors": ["golf/Body"]},)"
                    R"({"type": "MaterialLoader", "busDoors": ["", "", ""]}]}]})");
    engine::SceneLoader loader(STOPLINE_DEFAULT_ASSETS);
    auto r = loader.loadSceneFile(path, "TwinGolf");
    EXPECT_FALSE(r.scene);
    // The instance in the file gives no name of its own, so the message refers to it as golf, like
    // the prefab.
    EXPECT_THAT(r.error, HasSubstr("object 'golf'"));
    EXPECT_THAT(r.error, HasSubstr("field 'MaterialLoader'"));
    EXPECT_THAT(r.error, HasSubstr("only 1 MaterialLoader component"));
    std::remove(path.c_str());
}

TEST(SceneLoader, APrefabWithANumberOutOfRangeIsRefusedWithOneMessage) {
    // Needed for the exact count below, as other tests load the same broken prefab and may have
    // logged the same text.
    engine::log::clearHistory();
    engine::Engine eng(engine::EngineConfig{assetsDir(), 1});
    EXPECT_EQ(eng.instantiate("TestHugeNumber"), nullptr);
    // The value lies beyond the range of a double, whose largest magnitude is about 1.8e308, so
    // the parser stops there and no prefab is built.
    EXPECT_EQ(logLinesWith("prefabs/TestHugeNumber.json: syntax error: number overflow parsing '-1e309'"), 1);
}

// A chain of `children` depth objects deep, each named "n", holding a part whose label is `leaf`.
std::string chainFile(int depth, const std::string& leaf = R"("x")") {
    // The leaf comes on top of the chain, so the file holds depth + 1 nested objects: chainFile(1)
    // gives n/leaf.
    std::string s = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
    // The leaf text is pasted in as raw JSON, which is why the default carries its own quotes. A
    // caller can pass any value, even one that does not fit a label.
    s += R"({"name": "leaf", "components": [{"type": "TestLoaderPart", "label": )" + leaf + "}]}";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s + "]}";
}

TEST(SceneLoader, NestingIsBuiltUpToItsLimitAndRefusedPastIt) {
    engine::SceneLoader loader(assetsDir());
    std::string path = testing_support::uniqueTempPath("deep", ".json");

    // The leaf sits at the deepest level allowed.
    writeFile(path, chainFile(engine::SceneLoader::kMaxDepth - 1));
    auto ok = loader.loadSceneFile(path, "Deep");
    ASSERT_TRUE(ok.scene) << ok.error;
    std::string leafPath;
    for (int i = 0; i < engine::SceneLoader::kMaxDepth - 1; ++i) leafPath += "n/";
    GameObject* leaf = ok.scene->findPath(leafPath + "leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->path(), leafPath + "leaf");

    // One level more, and far more: refused by the loader, then by the parser before any object is built.
    struct Case {
        int depth;
        std::string message;
    };
    // A link costs two JSON levels, its object and its children array, so a chain of d links nests
    // 2d + 5 levels with the leaf's component. The first case gets the loader's own message only
    // while that stays within the parser's 1024: a kMaxDepth of 510 would already give 1025. The
    // second case has 200005.
    for (const Case& c :
         {Case{engine::SceneLoader::kMaxDepth, "field 'children': objects nested deeper than " +
                                                   std::to_string(engine::SceneLoader::kMaxDepth)},
          Case{100000, "syntax error: nested deeper than 1024 levels"}}) {
        SCOPED_TRACE(c.depth);
        writeFile(path, chainFile(c.depth));
        auto r = loader.loadSceneFile(path, "Deep");
        EXPECT_FALSE(r.scene);
        EXPECT_THAT(r.error, HasSubstr(path));
        EXPECT_THAT(r.error, HasSubstr(c.message));
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }

    // Deep JSON inside a field value: the parser refuses it too, without recursing.
    std::string deepValue = std::string(1000000, '[') + std::string(1000000, ']');
    // Just two nested objects this time, so the limit on objects plays no part and only the
    // parser's own limit can refuse the file.
    writeFile(path, chainFile(1, deepValue));
    auto r = loader.loadSceneFile(path, "Deep");
    EXPECT_FALSE(r.scene);
    EXPECT_THAT(r.error, HasSubstr(path));
    EXPECT_THAT(r.error, HasSubstr("syntax error: nested deeper than 1024 levels"));
    std::remove(path.c_str());
}

TEST(SceneLoader, ADeepPrefabIsRefused) {
    // Prefabs are loaded by name from the prefabs directory under the assets, so the test needs an
    // asset tree of its own rather than a single file.
    std::string dir = testing_support::uniqueTempPath("deep-assets", "");
    std::filesystem::create_directories(dir + "/prefabs");
    writeFile(dir + "/prefabs/Deep.json", chainFile(10000));
    engine::SceneLoader loader(dir);
    std::string error;
    EXPECT_EQ(loader.buildPrefab("Deep", &error), nullptr);
    EXPECT_THAT(error, HasSubstr("prefabs/Deep.json"));
    // This wording is common to the loader's message and the parser's, so the test does not depend
    // on which of the two limits is met first.
    EXPECT_THAT(error, HasSubstr("nested deeper than"));
    std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- bad files

struct BadFile {
    // File name under scenes/ without its .json.
    const char* scene;
    const char* object;  // path named in the message; empty when the file does not parse
    // What the message quotes as the field: a "Type.field" pair, a component type alone or a key
    // of the object. Empty when the file does not parse.
    const char* field;
    // A fragment of the message, not the whole of it.
    const char* detail;
};

// Each row needs a scene file of that name and is run twice, by the loader alone and by a running
// engine. In the last row the fault is in a prefab's file, so the message names the scene and the
// instance and then carries the prefab's own error.
const BadFile kBadFiles[] = {
    {"BadSyntax", "", "", "syntax error: parse error at line 3, column 1"},
    {"BadUnknownType", "Root/Child", "TestNoSuchPart", "unknown component type"},
    {"BadUnknownField", "Root/Child", "TestLoaderPart.cuont", "unknown field"},
    {"BadWrongType", "Root/Child", "TestLoaderPart.count", "integer"},
    {"BadIntRange", "Root/Child", "TestLoaderPart.count", "integer"},
    {"BadDanglingObject", "Root", "TestLoaderPart.target", "Root/Nobody"},
    {"BadDanglingComponent", "Root", "TestLoaderPart.peer", "Root/Plain"},
    {"BadEventTarget", "Root", "TestLoaderPart.clicked", "Root/Gone"},
    {"BadEventMethod", "Root", "TestLoaderPart.clicked", "Explode"},
    {"BadEventComponent", "Root", "TestLoaderPart.clicked", "component"},
    {"BadObjectKey", "Root/Child", "colour", "unknown key"},
    {"BadOverridePath", "BusA/Nope", "overrides", "no object"},
    {"BadPrefabLoop", "Garage/TestLoop", "prefab", "includes itself"},
    {"BadTwinExtra", "Twin", "TestLoaderPart", "only 2 TestLoaderPart components"},
    {"BadNumberRange", "", "", "syntax error: number overflow parsing '1e309'"},
    {"BadNumberInPrefab", "Garage/TestHugeNumber", "prefab",
     "prefabs/TestHugeNumber.json: syntax error: number overflow parsing '-1e309'"},
};

// The scene must have a row in the table, because the search result is dereferenced as it is. The
// comparison is by content, since one side is a std::string.
const BadFile& badFile(const std::string& scene) {
    return *std::find_if(std::begin(kBadFiles), std::end(kBadFiles),
                         [&](const BadFile& b) { return b.scene == scene; });
}

void expectNamesTheFault(const std::string& message, const BadFile& bad) {
    EXPECT_THAT(message, HasSubstr(std::string("scenes/") + bad.scene + ".json"));
    // An empty entry skips its check. The quotes make the match exact: 'Root' is not found inside
    // 'Root/Child'.
    if (*bad.object) {
        EXPECT_THAT(message, HasSubstr(std::string("'") + bad.object + "'"));
    }
    if (*bad.field) {
        EXPECT_THAT(message, HasSubstr(std::string("'") + bad.field + "'"));
    }
    EXPECT_THAT(message, HasSubstr(bad.detail));
}

TEST(SceneBadFile, FailsWithOneMessageNamingFileObjectAndField) {
    // One loader goes through the whole table, so a failed load must also leave it able to report
    // the next file correctly.
    engine::SceneLoader loader(assetsDir());
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.scene);
        auto r = loader.loadScene(bad.scene);
        EXPECT_FALSE(r.scene);
        expectNamesTheFault(r.error, bad);
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(SceneBadFile, EngineKeepsTheCurrentSceneRunning) {
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.scene);
        engine::log::clearHistory();
        engine::Engine eng(engine::EngineConfig{assetsDir(), 1});
        eng.activateScene(currentScene());
        auto* keep = eng.find("Keep")->getComponent<TestLoaderPart>();
        int activations = 0;
        // Registered after the current scene was activated, so that activation is not counted and
        // any number above 0 comes from the bad file.
        eng.onSceneActivated([&](engine::Scene&) { ++activations; });

        eng.loadScene(bad.scene);
        eng.frame(kSixtieth);
        eng.frame(kSixtieth);
        EXPECT_EQ(eng.activeScene().name(), "Current");
        EXPECT_EQ(activations, 0);
        ASSERT_EQ(eng.find("Keep"), &keep->gameObject());
        // One update for each of the two frames: the failed load neither stops the scene nor costs
        // it a frame.
        EXPECT_EQ(keep->updates, 2);
        EXPECT_EQ(logLinesWith(std::string("scenes/") + bad.scene + ".json"), 1);
        // Top-level names from the bad files. Finding one would mean that objects built before the
        // fault had leaked into the running scene.
        for (const char* leftover : {"Root", "BusA", "Garage"}) EXPECT_EQ(eng.find(leftover), nullptr);
    }
}

TEST(SceneBadFile, BackgroundLoadFailsAndKeepsTheCurrentScene) {
    engine::log::clearHistory();
    engine::Engine eng(engine::EngineConfig{assetsDir(), 1});
    eng.activateScene(currentScene());
    // The objects themselves build without a fault, so this covers a load that has already made
    // progress when it fails.
    auto op = eng.loadSceneAsync("BadDanglingObject");  // fails only when references are resolved
    for (int i = 0; i < 3; ++i) eng.frame(kSixtieth);
    EXPECT_TRUE(op->failed());
    // A failed operation also counts as done, so code that waits on isDone does not wait for ever.
    EXPECT_TRUE(op->isDone());
    expectNamesTheFault(op->error(), badFile("BadDanglingObject"));
    EXPECT_EQ(eng.activeScene().name(), "Current");
    EXPECT_EQ(logLinesWith("scenes/BadDanglingObject.json"), 1);

    // No frame runs before the checks: a file that is not there fails within the call itself.
    auto missing = eng.loadSceneAsync("NoSuchScene");
    EXPECT_TRUE(missing->failed());
    EXPECT_THAT(missing->error(), HasSubstr("scenes/NoSuchScene.json"));
}

// ---------------------------------------------------------------- background loads

// Records the load's progress during each frame's late update and allows activation on request.
class TestLoadWatcher : public engine::Behaviour {
    ENGINE_COMPONENT(TestLoadWatcher)
public:
    // Must be set before the watcher's first frame, since the late update reads it without a
    // check.
    std::shared_ptr<engine::SceneLoadOperation> op;
    std::vector<float> progress;
    std::vector<std::string> sceneDuringLateUpdate;
    // Compared with a counter that is raised first and so starts at 1. The default of -1 therefore
    // never matches and the load stays held.
    int allowAtFrame = -1;
    int frames = 0;
    void onUpdate() override {
        if (++frames == allowAtFrame) op->setAllowSceneActivation(true);
    }
    void onLateUpdate() override {
        progress.push_back(op->progress());
        sceneDuringLateUpdate.push_back(engine().activeScene().name());
    }
};
ENGINE_REGISTER(TestLoadWatcher, "TestLoadWatcher", "") {}

TEST(SceneAsyncLoad, ReportsRealProgressHoldsAtNinetyPercentAndSwitchesOnceAllowed) {
    engine::Engine eng(engine::EngineConfig{assetsDir(), 1});
    eng.activateScene(currentScene());
    std::vector<std::string> activated;
    eng.onSceneActivated([&](engine::Scene& s) { activated.push_back(s.name()); });

    auto* watcher = eng.createObject("Watcher")->addComponent<TestLoadWatcher>();
    // The watcher is created while the old scene is active and would go away with it. The test
    // reads its records after the switch.
    watcher->gameObject().dontDestroyOnLoad();
    watcher->op = eng.loadSceneAsync("BigScene");
    // Held back before any frame has run, so the load cannot switch on its own however soon it
    // finishes.
    watcher->op->setAllowSceneActivation(false);
    // The 14 frames of the loop below plus the single one after it.
    watcher->allowAtFrame = 15;
    EXPECT_EQ(watcher->op->progress(), 0.0f);

    for (int i = 0; i < 14; ++i) eng.frame(kSixtieth);
    EXPECT_EQ(eng.activeScene().name(), "Current");
    EXPECT_TRUE(activated.empty());
    EXPECT_FALSE(watcher->op->isDone());
    // Everything is built by now. The last tenth is kept for the switch itself, so a held load
    // rests at 0.9.
    EXPECT_FLOAT_EQ(watcher->op->progress(), 0.9f);

    eng.frame(kSixtieth);  // activation allowed in this frame's update
    EXPECT_EQ(eng.activeScene().name(), "BigScene");
    // The switch comes after the late update: in this frame the watcher still saw the old scene,
    // while the caller finds the new one once the frame returns.
    EXPECT_EQ(watcher->sceneDuringLateUpdate.back(), "Current");
    EXPECT_EQ(activated, std::vector<std::string>{"BigScene"});
    EXPECT_TRUE(watcher->op->isDone());
    EXPECT_EQ(watcher->op->progress(), 1.0f);

    // The progress seen so far is the share of objects built, one batch per frame.
    int total = 0;
    for (auto& r : eng.activeScene().roots()) total += countObjects(*r);
    // With three batches or fewer there would be hardly any values between 0 and 0.9 to compare.
    ASSERT_GT(total, 3 * engine::SceneLoader::kObjectsPerStep);
    std::vector<float> expected;
    for (int frame = 0; frame < 15; ++frame) {
        // A frame's batch is built after its late update, so entry 0 sees nothing built and entry
        // n sees n batches, capped at the total. With batches of 50 and 170 objects, say, the
        // entries would run 0, 0.265, 0.529, 0.794 and then stay at 0.9.
        int built = std::min(frame * engine::SceneLoader::kObjectsPerStep, total);
        expected.push_back(0.9f * float(built) / float(total));
    }
    ASSERT_EQ(watcher->progress.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(watcher->progress[i], expected[i], 1e-5f) << "frame " << i;
    EXPECT_TRUE(std::is_sorted(watcher->progress.begin(), watcher->progress.end()));

    // Further frames must not activate the scene again, and they give the new scene's parts the
    // chance to update.
    for (int i = 0; i < 3; ++i) eng.frame(kSixtieth);
    EXPECT_EQ(activated.size(), 1u);
    ASSERT_NE(eng.find("Row3"), nullptr);
    auto* row = eng.find("Row3")->getComponent<TestLoaderPart>();
    // References are resolved in a background load too, here between two different objects of the
    // scene.
    EXPECT_EQ(row->target.get(), eng.find("Stop3_10"));
    EXPECT_GT(row->updates, 0);
}

TEST(SceneAsyncLoad, AllowedLoadSwitchesAtTheEndOfTheFrameItFinishes) {
    engine::Engine eng(engine::EngineConfig{assetsDir(), 1});
    eng.activateScene(currentScene());
    auto op = eng.loadSceneAsync("BigScene");
    int frames = 0;
    // The cap ends the loop if the load never finishes, so a fault shows up as a failed check
    // instead of a hang.
    while (!op->isDone() && frames < 100) {
        // Checked before each frame: as long as the operation is not done, the old scene must
        // still be the active one.
        EXPECT_EQ(eng.activeScene().name(), "Current");
        eng.frame(kSixtieth);
        ++frames;
    }
    EXPECT_EQ(eng.activeScene().name(), "BigScene");
    EXPECT_EQ(eng.activeScene().buildIndex(), 2);
    // Several frames: the build is spread out, not done at once.
    EXPECT_GT(frames, 3);
}

}  // namespace
