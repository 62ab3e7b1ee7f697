// Hook order, activation, destruction, scene switches and lookups of the engine core.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/core/memory.h"
#include "platform/core/register.h"
#include "heap_holes.h"

namespace {

using engine::GameObject;
using engine::Ref;
using Lines = std::vector<std::string>;

// Checks the engine's hook order by letting recorder components append "object:hook" lines to one
// global log and comparing it with exact lists. A test builds objects through the fixture, empties
// the log with take(), does one thing or runs one frame, and reads what was added; a forgotten
// take() leaves older lines in the next comparison. Sixtieth-second frames are shorter than the
// 0.02 s physics step, so the number of steps in a frame depends on the frames before it. Tests
// that are not about physics filter those lines out. The lookup tests use components carrying an
// id on a small fixed tree instead.
constexpr float kSixtieth = 1.0f / 60.0f;

// Cuts the path at the last slash, so tests/core_lifecycle_test.cpp gives tests/data/assets. It
// relies on the path the compiler was given still being reachable when the tests run.
std::string assetsDir() {
    std::string f = __FILE__;
    return f.substr(0, f.find_last_of('/')) + "/data/assets";
}

// Global because the hooks write to it without knowing the fixture. SetUp() clears it, so lines
// left by one test do not reach the next.
Lines gLog;

// Appends "object:hook" for every hook; the callbacks let a test act from inside a frame.
class TestRecorder : public engine::Behaviour {
    ENGINE_COMPONENT(TestRecorder)
public:
    // Called on each update while set, so a callback meant to act once has to keep its own flag.
    std::function<void()> duringUpdate;
    std::function<void()> duringLateUpdate;

    void onCreate() override { note("onCreate"); }
    void onEnable() override { note("onEnable"); }
    void onDisable() override { note("onDisable"); }
    void onStart() override { note("onStart"); }
    void onUpdate() override {
        // Noted before the callback runs, so whatever the callback triggers is logged after this
        // hook's own line.
        note("onUpdate");
        if (duringUpdate) duringUpdate();
    }
    void onLateUpdate() override {
        note("onLateUpdate");
        if (duringLateUpdate) duringLateUpdate();
    }
    void onFixedUpdate() override { note("onFixedUpdate"); }
    void onDestroy() override { note("onDestroy"); }

private:
    // Lines are told apart by object name alone, so recorders in one test need different names.
    void note(const char* hook) { gLog.push_back(gameObject().name + ":" + hook); }
};
ENGINE_REGISTER(TestRecorder, "TestRecorder", "") {}

// Counts physics steps and remembers the step length seen inside them.
class TestStepCounter : public engine::Behaviour {
    ENGINE_COMPONENT(TestStepCounter)
public:
    int steps = 0;
    float stepDelta = 0;
    void onFixedUpdate() override {
        ++steps;
        // Read inside the step, where the engine's delta time is expected to be the fixed step and
        // not the frame's length.
        stepDelta = time().deltaTime();
    }
};
ENGINE_REGISTER(TestStepCounter, "TestStepCounter", "") {}

// Overrides no hooks, which makes it both the silent component of the hook-order tests and a plain
// carrier of an id for the lookups.
class TestMarker : public engine::Behaviour {
    ENGINE_COMPONENT(TestMarker)
public:
    int id = 0;
};
ENGINE_REGISTER(TestMarker, "TestMarker", "") { t.field("id", &TestMarker::id); }

class CoreEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{assetsDir(), 1});
    }
    void TearDown() override { eng.reset(); }

    // The new object is active, so onCreate and onEnable have already been logged when this
    // returns.
    TestRecorder* make(const std::string& name, GameObject* parent = nullptr) {
        return eng->createObject(name, parent)->addComponent<TestRecorder>();
    }
    // The log since the last call.
    Lines take() { return std::exchange(gLog, {}); }
    // The log since the last call without physics steps, for tests that are not about them.
    Lines takeFrameHooks() {
        // Empties the whole log, so the physics lines it leaves out are gone as well and cannot be
        // read afterwards.
        Lines out;
        for (auto& l : take())
            if (l.find(":onFixedUpdate") == std::string::npos) out.push_back(l);
        return out;
    }
    // Matches the name together with its colon at the start of the line, so asking for "S" does
    // not pick up "S1".
    static Lines of(const Lines& lines, const std::string& object) {
        Lines out;
        for (auto& l : lines)
            if (l.rfind(object + ":", 0) == 0) out.push_back(l);
        return out;
    }
    static bool has(const Lines& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::unique_ptr<engine::Engine> eng;
};

// ---------------------------------------------------------------- hook order

using CoreLifecycle = CoreEngineTest;

TEST_F(CoreLifecycle, CreateAndEnableAtCreationThenStartBeforeTheFirstUpdate) {
    make("A");
    EXPECT_EQ(take(), (Lines{"A:onCreate", "A:onEnable"}));

    eng->frame(kSixtieth);  // too short for a physics step
    EXPECT_EQ(take(), (Lines{"A:onStart", "A:onUpdate", "A:onLateUpdate"}));

    // Two frames add up to 0.0333 s: one step of 0.02 runs and 0.0133 is carried over.
    eng->frame(kSixtieth);  // the accumulator passes one step
    EXPECT_EQ(take(), (Lines{"A:onFixedUpdate", "A:onUpdate", "A:onLateUpdate"}));
}

TEST_F(CoreLifecycle, StartComesBeforeTheFixedUpdatesOfTheFirstFrame) {
    make("A");
    take();
    // Long enough for two steps in the very first frame, with 0.01 left over; onStart still has to
    // come before both.
    eng->frame(0.05f);
    EXPECT_EQ(take(),
              (Lines{"A:onStart", "A:onFixedUpdate", "A:onFixedUpdate", "A:onUpdate", "A:onLateUpdate"}));
}

TEST_F(CoreLifecycle, AllFrameUpdatesRunBeforeAnyLateUpdate) {
    auto* a = make("A");
    make("B");
    eng->frame(kSixtieth);
    take();

    bool made = false;
    // Creates C in the middle of the update pass, between A's turn and B's. The flag keeps the
    // later frame from making another one.
    a->duringUpdate = [&] {
        if (!made) make("C");
        made = true;
    };
    eng->frame(kSixtieth);
    // C wakes at once but waits for the next frame to start.
    EXPECT_EQ(take(), (Lines{"A:onFixedUpdate", "B:onFixedUpdate", "A:onUpdate", "C:onCreate", "C:onEnable",
                             "B:onUpdate", "A:onLateUpdate", "B:onLateUpdate"}));
    eng->frame(kSixtieth);
    EXPECT_EQ(take(),
              (Lines{"C:onStart", "A:onFixedUpdate", "B:onFixedUpdate", "C:onFixedUpdate", "A:onUpdate",
                     "B:onUpdate", "C:onUpdate", "A:onLateUpdate", "B:onLateUpdate", "C:onLateUpdate"}));
}

// The engine stops calling hooks a component leaves empty; those that do something keep their
// order (that of enabling) while silent components come, go and are compacted away around them.
TEST_F(CoreLifecycle, FrameHooksKeepTheirOrderWhileSilentComponentsComeAndGo) {
    auto silent = [&](const std::string& name) {
        return eng->createObject(name)->addComponent<TestMarker>();
    };
    auto* a = make("A");
    auto* s1 = silent("S1");
    make("B");
    silent("S2");
    eng->frame(kSixtieth);  // the silent ones' empty hooks run once and are dropped
    take();

    // S1 was enabled between A and B, so compacting it away must close the gap without swapping
    // its neighbours.
    eng->destroy(&s1->gameObject());
    eng->frame(kSixtieth);  // the end of this frame compacts the live list
    take();
    eng->frame(kSixtieth);
    EXPECT_EQ(take(), (Lines{"A:onFixedUpdate", "B:onFixedUpdate", "A:onUpdate", "B:onUpdate",
                             "A:onLateUpdate", "B:onLateUpdate"}));
    silent("S3");
    make("C");
    // Switching off and on moves A behind C, which was enabled in the meantime. The next frame
    // therefore runs B, C, A in each pass, although A was created first.
    a->setEnabled(false);
    a->setEnabled(true);  // enabled again: it now comes last
    take();
    eng->frame(kSixtieth);
    EXPECT_EQ(take(),
              (Lines{"C:onStart", "B:onFixedUpdate", "C:onFixedUpdate", "A:onFixedUpdate", "B:onUpdate",
                     "C:onUpdate", "A:onUpdate", "B:onLateUpdate", "C:onLateUpdate", "A:onLateUpdate"}));
    auto* b = eng->find("B")->getComponent<TestRecorder>();
    // onDisable is logged here at once, which is why it stands ahead of the next frame's updates.
    b->gameObject().setActive(false);
    eng->frame(kSixtieth);
    EXPECT_EQ(takeFrameHooks(),
              (Lines{"B:onDisable", "C:onUpdate", "A:onUpdate", "C:onLateUpdate", "A:onLateUpdate"}));
}

TEST_F(CoreLifecycle, FixedStepsRunAtFiftyHertzOfScaledTime) {
    struct Case {
        const char* name;
        float dt;
        float timeScale;
        int frames;
        int totalSteps;
        int mostInOneFrame;
    };
    // The steps follow from the scaled time: sixty sixtieths are 1 s, or 50 steps. Frames of 0.05
    // run 2, 3, 2, 3 steps because every other one picks up a remainder of 0.01. At half speed the
    // same frames add 0.025 each and run 1, 1, 1, 2.
    const Case cases[] = {
        {"sixtieth of a second", kSixtieth, 1, 60, 50, 1},
        {"one twentieth frame", 0.05f, 1, 1, 2, 2},
        {"twentieths carry the remainder", 0.05f, 1, 4, 10, 3},
        {"time stopped", kSixtieth, 0, 60, 0, 0},
        {"half speed", kSixtieth, 0.5f, 60, 25, 1},
        {"half speed, long frames", 0.05f, 0.5f, 4, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each case, so no remainder from the previous one shifts the counts.
        engine::Engine e(engine::EngineConfig{assetsDir(), 1});
        auto* counter = e.createObject("Counter")->addComponent<TestStepCounter>();
        e.time().setTimeScale(c.timeScale);
        int total = 0, most = 0, fewest = 1 << 30;
        for (int i = 0; i < c.frames; ++i) {
            counter->steps = 0;
            e.frame(c.dt);
            total += counter->steps;
            most = std::max(most, counter->steps);
            fewest = std::min(fewest, counter->steps);
        }
        EXPECT_EQ(total, c.totalSteps);
        EXPECT_EQ(most, c.mostInOneFrame);
        // Fifty steps spread over sixty frames, at most one in each, leave ten frames with none.
        if (c.dt == kSixtieth && c.timeScale == 1) {
            EXPECT_EQ(fewest, 0);  // some frames have no step
        }
        // Without a step the recorded length is still its initial 0, so there is nothing to
        // compare.
        if (total > 0) {
            EXPECT_FLOAT_EQ(counter->stepDelta, engine::Time::kFixedDeltaTime);
        }
    }
}

TEST_F(CoreLifecycle, ObjectCreatedInactiveIsCreatedWhenFirstActivated) {
    auto detached = std::make_unique<GameObject>("Late");
    // Deactivated before it gets its component and before the engine adopts it, so no hook has had
    // a reason to run.
    detached->setActive(false);
    detached->addComponent<TestRecorder>();
    GameObject* late = eng->adopt(std::move(detached));
    make("LateChild", late);
    eng->frame(kSixtieth);
    EXPECT_EQ(take(), Lines{});

    late->setActive(true);
    // Each object gets its create and enable together, parent first; the engine does not create
    // the whole subtree before enabling it.
    EXPECT_EQ(take(), (Lines{"Late:onCreate", "Late:onEnable", "LateChild:onCreate", "LateChild:onEnable"}));
    eng->frame(kSixtieth);
    EXPECT_EQ(takeFrameHooks(), (Lines{"Late:onStart", "LateChild:onStart", "Late:onUpdate",
                                       "LateChild:onUpdate", "Late:onLateUpdate", "LateChild:onLateUpdate"}));

    // A second activation is only an enable.
    late->setActive(false);
    late->setActive(true);
    EXPECT_EQ(take(),
              (Lines{"Late:onDisable", "LateChild:onDisable", "Late:onEnable", "LateChild:onEnable"}));
}

TEST_F(CoreLifecycle, DisabledBehaviourGetsNoFrameHooksAndIsNotStartedTwice) {
    auto* a = make("A");
    eng->frame(kSixtieth);
    take();

    a->setEnabled(false);
    EXPECT_EQ(take(), Lines{"A:onDisable"});
    EXPECT_FALSE(a->isActiveAndEnabled());
    // Frames of 0.05 s are sure to contain physics steps, so the empty log rules out onFixedUpdate
    // too.
    eng->frame(0.05f);
    eng->frame(0.05f);
    EXPECT_EQ(take(), Lines{});

    a->setEnabled(true);
    EXPECT_EQ(take(), Lines{"A:onEnable"});
    eng->frame(kSixtieth);
    // No onStart here: it ran in the first frame and enabling again does not repeat it.
    EXPECT_EQ(takeFrameHooks(), (Lines{"A:onUpdate", "A:onLateUpdate"}));
}

TEST_F(CoreLifecycle, BehaviourDisabledBeforeItsFirstFrameStartsWhenReenabled) {
    auto* a = make("A");
    a->setEnabled(false);
    // This frame passes while the component is off, so its start stays pending; the re-enabled
    // component gets it in the next frame, before its first update.
    eng->frame(kSixtieth);
    take();
    a->setEnabled(true);
    eng->frame(kSixtieth);
    EXPECT_EQ(takeFrameHooks(), (Lines{"A:onEnable", "A:onStart", "A:onUpdate", "A:onLateUpdate"}));
}

TEST_F(CoreLifecycle, DeactivatingAParentSilencesItsSubtreeButNotAnInactiveChildsState) {
    auto* parent = make("P");
    make("C", &parent->gameObject());
    auto* quiet = make("Q", &parent->gameObject());
    eng->frame(kSixtieth);
    // Q is switched off by its own flag before the parent is, so the parent's change has nothing
    // to report for it.
    quiet->gameObject().setActive(false);
    take();

    parent->gameObject().setActive(false);
    EXPECT_EQ(take(), (Lines{"P:onDisable", "C:onDisable"}));
    eng->frame(0.05f);
    EXPECT_EQ(take(), Lines{});

    parent->gameObject().setActive(true);
    // Only C comes back with the parent. Q's own flag is still off, so it gets neither onEnable
    // nor frame hooks.
    EXPECT_EQ(take(), (Lines{"P:onEnable", "C:onEnable"}));
    eng->frame(kSixtieth);
    Lines frame = take();
    EXPECT_TRUE(has(frame, "P:onUpdate"));
    EXPECT_TRUE(has(frame, "C:onUpdate"));
    EXPECT_EQ(of(frame, "Q"), Lines{});
    EXPECT_FALSE(quiet->gameObject().activeInHierarchy());
}

TEST_F(CoreLifecycle, ChildActivatedUnderAnInactiveParentWaitsForTheParent) {
    auto* parent = make("P");
    auto* child = make("C", &parent->gameObject());
    child->gameObject().setActive(false);
    parent->gameObject().setActive(false);
    take();

    // Sets the child's own flag without any hook, because the parent still holds it inactive;
    // onEnable follows when the parent is switched on.
    child->gameObject().setActive(true);
    EXPECT_EQ(take(), Lines{});
    EXPECT_FALSE(child->isActiveAndEnabled());
    parent->gameObject().setActive(true);
    EXPECT_EQ(take(), (Lines{"P:onEnable", "C:onEnable"}));
}

TEST_F(CoreLifecycle, ReparentingUnderAnInactiveParentDisablesAndBackEnables) {
    // Carries no recorder, so the lines logged below come from A alone.
    auto* shelf = eng->createObject("Shelf");
    shelf->setActive(false);
    auto* a = make("A");
    take();

    a->gameObject().setParent(shelf);
    EXPECT_EQ(take(), Lines{"A:onDisable"});
    // A's own flag is still on, but lookup by name goes by the whole chain of parents.
    EXPECT_EQ(eng->find("A"), nullptr);
    a->gameObject().setParent(nullptr);
    EXPECT_EQ(take(), Lines{"A:onEnable"});
    EXPECT_EQ(eng->find("A"), &a->gameObject());
}

// ---------------------------------------------------------------- destruction

TEST_F(CoreLifecycle, ObjectDestroyedMidFrameGoesAtTheEndOfTheFrame) {
    auto* killer = make("Killer");
    auto* victim = make("Victim");
    eng->frame(kSixtieth);
    take();

    Ref<GameObject> victimObj = &victim->gameObject();
    Ref<TestRecorder> victimRec = victim;
    bool destroyed = false, presentInLateUpdate = false;
    killer->duringUpdate = [&] {
        // The update callback runs again in the later frame, when the victim is gone and its
        // reference empty.
        if (destroyed) return;
        destroyed = true;
        eng->destroy(victimObj.get());
        // destroy() only marks the object: both references stay valid for the rest of the frame
        // and turn empty once its end has removed it.
        EXPECT_TRUE(victimObj);
        EXPECT_TRUE(victimRec);
    };
    int lateChecks = 0;
    killer->duringLateUpdate = [&] {
        if (destroyed && lateChecks++ == 0) presentInLateUpdate = bool(victimObj) && bool(victimRec);
    };
    eng->frame(kSixtieth);

    EXPECT_TRUE(presentInLateUpdate);
    Lines frame = take();
    ASSERT_GE(frame.size(), 2u);
    // The victim's last two hooks close the whole frame, after the late updates of every object.
    EXPECT_EQ(Lines(frame.end() - 2, frame.end()), (Lines{"Victim:onDisable", "Victim:onDestroy"}));
    auto lastLate = std::find(frame.begin(), frame.end(), "Killer:onLateUpdate");
    auto disable = std::find(frame.begin(), frame.end(), "Victim:onDisable");
    EXPECT_LT(lastLate, disable);
    EXPECT_FALSE(victimObj);
    EXPECT_FALSE(victimRec);
    EXPECT_EQ(eng->find("Victim"), nullptr);

    // A long frame with physics steps, to show that no kind of frame hook reaches the destroyed
    // object.
    eng->frame(0.05f);
    EXPECT_EQ(of(take(), "Victim"), Lines{});
}

TEST_F(CoreLifecycle, DestroyingAParentTakesItsChildren) {
    auto* parent = make("P");
    auto* child = make("C", &parent->gameObject());
    auto* grandchild = make("G", &child->gameObject());
    eng->frame(kSixtieth);
    take();
    // References turn empty when their target is destroyed, so they can be tested afterwards where
    // plain pointers would dangle.
    Ref<GameObject> refs[] = {&parent->gameObject(), &child->gameObject(), &grandchild->gameObject()};

    eng->destroy(&parent->gameObject());
    eng->destroy(&child->gameObject());  // already going with its parent
    eng->frame(kSixtieth);

    Lines frame = take();
    for (const char* name : {"P", "C", "G"}) {
        SCOPED_TRACE(name);
        Lines own = of(frame, name);
        ASSERT_GE(own.size(), 2u);
        EXPECT_EQ(Lines(own.end() - 2, own.end()),
                  (Lines{std::string(name) + ":onDisable", std::string(name) + ":onDestroy"}));
    }
    for (auto& r : refs) EXPECT_FALSE(r);
    // No child may be left behind as a new root once its parent is gone.
    EXPECT_TRUE(eng->activeScene().roots().empty());
}

TEST_F(CoreLifecycle, DestroyingOneComponentKeepsItsObject) {
    auto* rec = make("A");
    auto* marker = rec->gameObject().addComponent<TestMarker>();
    eng->frame(kSixtieth);
    take();
    Ref<TestRecorder> recRef = rec;

    eng->destroy(rec);
    // The component is no longer found at once, yet it exists until the frame ends, which is why
    // rec can still be used on this line.
    EXPECT_EQ(rec->gameObject().getComponent<TestRecorder>(), nullptr);
    eng->frame(kSixtieth);
    Lines frame = take();
    ASSERT_GE(frame.size(), 2u);
    EXPECT_EQ(Lines(frame.end() - 2, frame.end()), (Lines{"A:onDisable", "A:onDestroy"}));
    EXPECT_FALSE(recRef);
    // The object and its other component outlive the destroyed one.
    ASSERT_NE(eng->find("A"), nullptr);
    EXPECT_EQ(eng->find("A")->getComponent<TestMarker>(), marker);
}

// ---------------------------------------------------------------- scene switches

TEST_F(CoreLifecycle, ActivatingABuiltSceneEndsTheOldOneAndKeepsPersistentObjects) {
    auto* keeper = make("Keeper");
    keeper->gameObject().dontDestroyOnLoad();
    auto* old = make("Old");
    eng->frame(kSixtieth);
    take();
    Ref<TestRecorder> oldRef = old;

    auto scene = std::make_unique<engine::Scene>("Built");
    auto root = std::make_unique<GameObject>("New");
    root->addComponent<TestRecorder>();
    scene->addRoot(std::move(root));
    // Takes effect during the call, unlike loadScene(): the log is complete without running a
    // frame. The old scene's objects are torn down before the new ones wake, and Keeper gets no
    // line because it survives.
    eng->activateScene(std::move(scene));

    EXPECT_EQ(take(), (Lines{"Old:onDisable", "Old:onDestroy", "New:onCreate", "New:onEnable"}));
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(eng->activeScene().name(), "Built");

    // Keeper was enabled long before New and so stays ahead of it in each pass, but only New still
    // has a start to run.
    eng->frame(kSixtieth);
    EXPECT_EQ(take(), (Lines{"New:onStart", "Keeper:onFixedUpdate", "New:onFixedUpdate", "Keeper:onUpdate",
                             "New:onUpdate", "Keeper:onLateUpdate", "New:onLateUpdate"}));
}

TEST_F(CoreLifecycle, LoadingASceneByNameSwitchesAtTheEndOfTheFrame) {
    auto* keeper = make("Keeper");
    keeper->gameObject().dontDestroyOnLoad();
    make("Old");
    eng->frame(kSixtieth);
    take();

    eng->loadScene("LifecycleScene");
    // The request is only remembered here. The old scene, whose name is empty, plays the whole
    // next frame before it is replaced.
    EXPECT_EQ(eng->activeScene().name(), "");
    eng->frame(kSixtieth);
    // S1 is created and enabled at the end of this frame, but its onStart waits for the next one.
    EXPECT_EQ(take(), (Lines{"Keeper:onFixedUpdate", "Old:onFixedUpdate", "Keeper:onUpdate", "Old:onUpdate",
                             "Keeper:onLateUpdate", "Old:onLateUpdate", "Old:onDisable", "Old:onDestroy",
                             "S1:onCreate", "S1:onEnable"}));
    EXPECT_EQ(eng->activeScene().name(), "LifecycleScene");
    EXPECT_EQ(eng->activeScene().buildIndex(), 0);

    eng->frame(kSixtieth);
    // S2 is inactive in the file and stays quiet.
    EXPECT_EQ(take(), (Lines{"S1:onStart", "Keeper:onFixedUpdate", "S1:onFixedUpdate", "Keeper:onUpdate",
                             "S1:onUpdate", "Keeper:onLateUpdate", "S1:onLateUpdate"}));
}

TEST_F(CoreLifecycle, LoadingASceneByListPosition) {
    std::vector<std::string> activated;
    // Counts real switches: the valid request adds one name and the one past the end of the list
    // adds none.
    eng->onSceneActivated([&](engine::Scene& s) { activated.push_back(s.name()); });
    eng->loadScene(0);
    eng->frame(kSixtieth);
    EXPECT_EQ(eng->activeScene().name(), "LifecycleScene");
    EXPECT_EQ(activated, Lines{"LifecycleScene"});

    eng->loadScene(99);  // past the end of the list: the scene stays
    eng->frame(kSixtieth);
    EXPECT_EQ(eng->activeScene().name(), "LifecycleScene");
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(CoreLifecycle, SwitchingScenesGivesTheFreedHeapBack) {
    // Two conditions make the measurement meaningless: a heap other than the plain one, and a
    // platform where the resident size reads as 0.
    if (!kPlainHeap || engine::residentBytes() == 0)
        GTEST_SKIP() << "needs the C library's heap and a resident size to read";
    auto pin = leaveA32MegabyteHole();
    const size_t before = engine::residentBytes();

    // A control frame without a scene switch. The resident size may drop by less than 8 MB here,
    // which shows that ordinary frames do not return the hole.
    eng->frame(kSixtieth);
    const size_t frameOnly = engine::residentBytes();
    eng->loadScene("LifecycleScene");
    eng->frame(kSixtieth);
    ASSERT_EQ(eng->activeScene().name(), "LifecycleScene");
    eng->frame(kSixtieth);  // the new scene's first frame
    const size_t after = engine::residentBytes();
    // A frame without a switch leaves the heap alone; the first frame after one hands back most of
    // the 32 MB.
    EXPECT_GT(frameOnly + 8 * 1024 * 1024, before);
    // Asks for only half of the 32 MB, leaving room for what the new scene allocates itself.
    EXPECT_LT(after + 16 * 1024 * 1024, before) << "resident " << before << " before, " << after << " after";
    pin.reset();

    // What the new scene's later first frames free (a driver's shader scratch, say) goes back too.
    for (int f = 0; f < 20; ++f) eng->frame(kSixtieth);
    auto laterPin = leaveA32MegabyteHole();
    const size_t beforeLater = engine::residentBytes();
    // A single frame must hand back this second hole, although the switch already lies more than
    // twenty frames back.
    eng->frame(kSixtieth);
    const size_t afterLater = engine::residentBytes();
    EXPECT_LT(afterLater + 16 * 1024 * 1024, beforeLater)
        << "resident " << beforeLater << " before, " << afterLater << " after";
}

// ---------------------------------------------------------------- lookups

class CoreLookup : public CoreEngineTest {
protected:
    // Root
    //   Bus (tag Player, marker 1)
    //     Wheel (marker 2)
    //   Hidden (inactive, tag Player, marker 3)
    //     Inside (marker 4)
    // Other (tag Player)
    void SetUp() override {
        // Has to come first, since it creates the engine the tree is built in.
        CoreEngineTest::SetUp();
        root = eng->createObject("Root");
        bus = eng->createObject("Bus", root);
        bus->tag = "Player";
        bus->addComponent<TestMarker>()->id = 1;
        wheel = eng->createObject("Wheel", bus);
        wheel->addComponent<TestMarker>()->id = 2;
        hidden = eng->createObject("Hidden", root);
        hidden->tag = "Player";
        hidden->addComponent<TestMarker>()->id = 3;
        eng->createObject("Inside", hidden)->addComponent<TestMarker>()->id = 4;
        // Done last, after Inside has been added. Inside keeps its own active flag and is hidden
        // only through its parent.
        hidden->setActive(false);
        other = eng->createObject("Other");
        other->tag = "Player";
    }
    // Sorted, so the comparisons check which objects were found and not the order they came in.
    static std::vector<int> ids(const std::vector<TestMarker*>& ms) {
        std::vector<int> out;
        for (auto* m : ms) out.push_back(m->id);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Plain pointers into the engine's tree; a test that destroys one must not use it after the
    // frame ends.
    GameObject *root, *bus, *wheel, *hidden, *other;
};

TEST_F(CoreLookup, ObjectsOfATypeSkipInactiveUnlessAsked) {
    ASSERT_NE(eng->findObjectOfType<TestMarker>(), nullptr);
    EXPECT_EQ(eng->findObjectOfType<TestMarker>()->id, 1);
    EXPECT_EQ(ids(eng->findObjectsOfType<TestMarker>()), (std::vector<int>{1, 2}));
    EXPECT_EQ(ids(eng->findObjectsOfType<TestMarker>(true)), (std::vector<int>{1, 2, 3, 4}));

    // Takes Wheel along with it, leaving only markers 3 and 4 under the inactive branch. The plain
    // lookup then finds nothing and the one that includes inactive objects returns 3.
    eng->destroy(bus);
    eng->frame(kSixtieth);
    EXPECT_EQ(eng->findObjectOfType<TestMarker>(), nullptr);
    ASSERT_NE(eng->findObjectOfType<TestMarker>(true), nullptr);
    EXPECT_EQ(eng->findObjectOfType<TestMarker>(true)->id, 3);
}

TEST_F(CoreLookup, ObjectsBeingDestroyedAreLeftOutAtOnce) {
    Ref<GameObject> busRef = bus;
    eng->destroy(bus);
    EXPECT_TRUE(busRef);  // still there until the end of the frame, but no longer found
    EXPECT_EQ(eng->findObjectOfType<TestMarker>(), nullptr);
    EXPECT_TRUE(eng->findObjectsOfType<TestMarker>().empty());
    // Asking for inactive objects does not bring back those being destroyed: 1 and 2 are missing
    // while 3 and 4 are found.
    EXPECT_EQ(ids(eng->findObjectsOfType<TestMarker>(true)), (std::vector<int>{3, 4}));
    EXPECT_EQ(eng->find("Wheel"), nullptr);
    // Three objects carry the tag, but the bus is being destroyed and Hidden is inactive.
    EXPECT_EQ(eng->findObjectsWithTag("Player"), std::vector<GameObject*>{other});
    EXPECT_EQ(root->findChild("Bus"), nullptr);
}

TEST_F(CoreLookup, FindByNameSeesOnlyActiveObjects) {
    EXPECT_EQ(eng->find("Wheel"), wheel);
    EXPECT_EQ(eng->find("Other"), other);
    EXPECT_EQ(eng->find("Hidden"), nullptr);
    EXPECT_EQ(eng->find("Inside"), nullptr);  // active itself, but under an inactive parent
    // Names are compared with their case.
    EXPECT_EQ(eng->find("wheel"), nullptr);
}

TEST_F(CoreLookup, FindByTagSeesOnlyActiveObjects) {
    EXPECT_EQ(eng->findWithTag("Player"), bus);
    // Hidden has the same tag and is left out because it is inactive.
    EXPECT_EQ(eng->findObjectsWithTag("Player"), (std::vector<GameObject*>{bus, other}));
    EXPECT_EQ(eng->findWithTag("Nobody"), nullptr);
    EXPECT_TRUE(eng->findObjectsWithTag("Nobody").empty());
}

TEST_F(CoreLookup, FindChildLooksAtDirectChildrenOnly) {
    EXPECT_EQ(root->findChild("Bus"), bus);
    EXPECT_EQ(root->findChild("Hidden"), hidden);  // inactive children count
    // Wheel is a grandchild of Root, so it takes a path to reach it from there.
    EXPECT_EQ(root->findChild("Wheel"), nullptr);
    EXPECT_EQ(root->findPath("Bus/Wheel"), wheel);
    // From the scene the path begins with the root's own name, while findPath() on an object
    // starts at its children.
    EXPECT_EQ(eng->activeScene().findPath("Root/Bus/Wheel"), wheel);
}

TEST_F(CoreLookup, ComponentsInChildrenAndParents) {
    EXPECT_EQ(root->getComponentInChildren<TestMarker>()->id, 1);
    EXPECT_EQ(wheel->getComponentInParent<TestMarker>()->id, 2);  // the object itself first
    // Spoke has no marker of its own, so the search climbs one level and stops at Wheel, before
    // reaching the bus.
    EXPECT_EQ(eng->createObject("Spoke", wheel)->getComponentInParent<TestMarker>()->id, 2);
    // The search goes upwards only: Root has no marker and no parent, and those below it do not
    // count.
    EXPECT_EQ(root->getComponentInParent<TestMarker>(), nullptr);
    EXPECT_EQ(ids(root->getComponentsInChildren<TestMarker>()), (std::vector<int>{1, 2}));
    EXPECT_EQ(ids(root->getComponentsInChildren<TestMarker>(true)), (std::vector<int>{1, 2, 3, 4}));
    // The object the search starts from is held to the same rule: Hidden is inactive, so its own
    // marker is skipped unless inactive ones are asked for.
    EXPECT_EQ(hidden->getComponentInChildren<TestMarker>(), nullptr);
    EXPECT_EQ(hidden->getComponentInChildren<TestMarker>(true)->id, 3);
}

}  // namespace
