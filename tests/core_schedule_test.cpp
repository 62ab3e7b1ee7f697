// Scheduled calls and tasks: game-time counting, the time scale, and their lifetime with their owner.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/core/register.h"
#include "platform/core/scene_loader.h"

namespace {

using engine::Task;

// Frame lengths that add up exactly in binary, so due times never sit on a rounding edge.
constexpr float kEighth = 0.125f;

// Cuts the compiled path of this source at its last slash, so "/src/tests/core_schedule_test.cpp"
// gives "/src/tests/data/assets". The path handed to the compiler must contain a forward slash.
std::string assetsDir() {
    std::string f = __FILE__;
    return f.substr(0, f.find_last_of('/')) + "/data/assets";
}

// Owner of the calls and tasks under test. Its one hook does nothing until a test fills in
// duringUpdate.
class TestScheduler : public engine::Behaviour {
    ENGINE_COMPONENT(TestScheduler)
public:
    std::function<void()> duringUpdate;
    void onUpdate() override {
        if (duringUpdate) duringUpdate();
    }
};
ENGINE_REGISTER(TestScheduler, "TestScheduler", "") {}

// Counts completed waits, not starts: the first stretch suspends before the increment, so n equals
// the frames run since the start. The loop has no exit, so the task ends by being stopped or with
// its owner. n is held by reference and must outlive the task.
Task countFrames(int& n) {
    for (;;) {
        co_await engine::nextFrame();
        ++n;
    }
}

// s is copied into the coroutine, but done is a reference and has to outlive the task. It turns
// true on resumption, so a task dropped while waiting leaves it false.
Task waitSeconds(float s, bool& done) {
    co_await engine::seconds(s);
    done = true;
}

Task steps(std::vector<std::string>& out) {
    out.push_back("before");
    co_await engine::nextFrame();
    out.push_back("after one frame");
    co_await engine::nextFrame();
    out.push_back("after two frames");
}

// The co_return is what makes this a coroutine, though it has nothing to wait for.
Task noWait(bool& ran) {
    ran = true;
    co_return;
}

class CoreScheduleTest : public ::testing::Test {
protected:
    // Table tests call this again for each case to get a fresh clock and schedule. Assigning eng
    // frees an engine still held from the previous SetUp, and owner is then pointed into the new
    // one.
    void SetUp() override {
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{assetsDir(), 1});
        owner = eng->createObject("Owner")->addComponent<TestScheduler>();
    }
    // Resetting an empty pointer does nothing, so a table test may call this at the end of a case
    // and gtest may call it once more. owner dangles from here until the next SetUp.
    void TearDown() override { eng.reset(); }
    void frames(int n, float dt = kEighth) {
        for (int i = 0; i < n; ++i) eng->frame(dt);
    }

    std::unique_ptr<engine::Engine> eng;
    TestScheduler* owner = nullptr;
};

// ---------------------------------------------------------------- scheduled calls

using CoreSchedule = CoreScheduleTest;

TEST_F(CoreSchedule, InvokeCallsOnceAfterTheDelay) {
    int calls = 0;
    owner->invoke("ring", 0.5f, [&] { ++calls; });
    EXPECT_TRUE(owner->isInvoking("ring"));
    // Three eighths make 0.375 s, short of the delay. The fourth frame lands exactly on 0.5 s, and
    // a call is due when the clock reaches its time, not a frame later.
    frames(3);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(owner->isInvoking("ring"));
    frames(8);
    EXPECT_EQ(calls, 1);
}

TEST_F(CoreSchedule, InvokeRepeatingCallsEveryInterval) {
    // calls is the number of due times delay, delay + rate, delay + 2 * rate and so on that are no
    // later than span, however long the frames of dt are.
    struct Case {
        const char* name;
        float delay, rate, span, dt;
        int calls;
    };
    // In the long-frame row a 0.5 s frame covers four due times, so two frames must make eight
    // calls; one call per frame would give two.
    const Case cases[] = {
        {"first call at once", 0.0f, 0.5f, 2.0f, kEighth, 5},  // 0, 0.5, 1, 1.5, 2
        {"after a delay", 0.25f, 0.5f, 2.0f, 1.0f / 64, 4},    // 0.25, 0.75, 1.25, 1.75
        {"several per long frame", 0.125f, 0.125f, 1.0f, 0.5f, 8},
        {"span ends before the first", 3.0f, 0.5f, 2.0f, kEighth, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        int calls = 0;
        owner->invokeRepeating("tick", c.delay, c.rate, [&] { ++calls; });
        eng->runFor(c.span, c.dt);
        EXPECT_EQ(calls, c.calls);
        // Reaching the end of the span does not end the repetition, and a call still waiting for
        // its first turn counts as scheduled too.
        EXPECT_TRUE(owner->isInvoking("tick"));
        TearDown();
    }
}

TEST_F(CoreSchedule, CancelInvokeStopsTheNamedCallsOrAll) {
    int a = 0, b = 0;
    owner->invokeRepeating("a", kEighth, kEighth, [&] { ++a; });
    owner->invokeRepeating("b", kEighth, kEighth, [&] { ++b; });
    frames(2);
    EXPECT_EQ(a, 2);

    owner->cancelInvoke("a");
    EXPECT_FALSE(owner->isInvoking("a"));
    EXPECT_TRUE(owner->isInvoking("b"));
    EXPECT_TRUE(owner->isInvoking());
    frames(2);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 4);

    owner->cancelInvoke();
    EXPECT_FALSE(owner->isInvoking());
    frames(2);
    EXPECT_EQ(b, 4);
}

TEST_F(CoreSchedule, CallCanCancelItselfAndScheduleAnother) {
    std::vector<std::string> calls;
    // The function goes on using its captures after cancelling its own entry, so the entry's
    // function has to stay alive until it returns. Were the cancel lost, "loop" would appear again
    // in the later frames.
    owner->invokeRepeating("loop", 0, kEighth, [&] {
        calls.push_back("loop");
        owner->cancelInvoke("loop");
        owner->invoke("next", 0, [&] { calls.push_back("next"); });
    });
    frames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"loop", "next"}));
}

Task waitRealSeconds(float s, bool& done) {
    co_await engine::realSeconds(s);
    done = true;
}

TEST_F(CoreSchedule, TimeScaleZeroHoldsCallsAndTimedTasksButNotFrameTasks) {
    int invoked = 0, frameTicks = 0;
    bool timedDone = false, realDone = false;
    owner->invoke("later", 0.25f, [&] { ++invoked; });
    owner->startTask(waitSeconds(0.25f, timedDone));
    owner->startTask(waitRealSeconds(0.25f, realDone));
    owner->startTask(countFrames(frameTicks));

    eng->time().setTimeScale(0);
    // 30 frames are 3.75 s of real time, well past both 0.25 s waits, so a call held back here is
    // held by the scale and not by a short run.
    frames(30);
    EXPECT_EQ(invoked, 0);
    EXPECT_FALSE(timedDone);
    EXPECT_TRUE(realDone);  // unscaled time goes on
    EXPECT_EQ(frameTicks, 30);
    EXPECT_EQ(eng->time().time(), 0.0f);

    eng->time().setTimeScale(1);
    // Game time starts from zero here: one frame gives 0.125 s, the second reaches 0.25 s. Time
    // spent at scale zero earns no credit.
    frames(1);
    EXPECT_EQ(invoked, 0);
    frames(1);
    EXPECT_EQ(invoked, 1);
    EXPECT_TRUE(timedDone);
    EXPECT_EQ(frameTicks, 32);
}

TEST_F(CoreSchedule, CallsAndTasksDieWithTheirBehaviour) {
    struct Case {
        const char* name;
        // Destroys the owner now or arranges for it to go during the next frame.
        std::function<void(engine::Engine&, TestScheduler&)> destroy;
    };
    const Case cases[] = {
        {"object destroyed between frames",
         [](engine::Engine& e, TestScheduler& o) { e.destroy(&o.gameObject()); }},
        {"behaviour destroyed between frames", [](engine::Engine& e, TestScheduler& o) { e.destroy(&o); }},
        {"object destroyed by another behaviour's update",
         [](engine::Engine& e, TestScheduler& o) {
             // Updates come before calls and tasks in a frame, so both are due after the destroy.
             auto* killer = e.createObject("Killer")->addComponent<TestScheduler>();
             // The update runs in later frames as well, when the victim has been freed. The Ref
             // then tests false, where a raw pointer would dangle.
             engine::Ref<engine::GameObject> victim = &o.gameObject();
             killer->duringUpdate = [&e, victim] {
                 if (victim) e.destroy(victim.get());
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        int calls = 0, ticks = 0;
        owner->invokeRepeating("tick", kEighth, kEighth, [&] { ++calls; });
        owner->startTask(countFrames(ticks));
        frames(2);
        ASSERT_EQ(calls, 2);
        ASSERT_EQ(ticks, 2);
        // owner is left dangling once the behaviour is freed, so the check after the frames goes
        // through a Ref.
        engine::Ref<TestScheduler> ref = owner;

        c.destroy(*eng, *owner);
        // Taken before the next frame, in which the third case does its destroying. Three more
        // frames would otherwise add three to both counts.
        int callsAtDestroy = calls, ticksAtDestroy = ticks;
        frames(3);
        EXPECT_FALSE(ref);
        EXPECT_EQ(calls, callsAtDestroy);
        EXPECT_EQ(ticks, ticksAtDestroy);
        TearDown();
    }
}

TEST_F(CoreSchedule, GameClockFollowsTheTimeScale) {
    eng->time().setTimeScale(0.5f);
    eng->frame(0.25f);
    EXPECT_FLOAT_EQ(eng->time().deltaTime(), 0.125f);
    EXPECT_FLOAT_EQ(eng->time().unscaledDeltaTime(), 0.25f);

    eng->time().setTimeScale(0);
    // At scale zero the game clock stays at the 0.125 s of the first frame, while real time grows
    // to 0.5 s and the frame is still counted.
    eng->frame(0.25f);
    EXPECT_FLOAT_EQ(eng->time().deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(eng->time().time(), 0.125f);
    EXPECT_FLOAT_EQ(eng->time().realtimeSinceStartup(), 0.5f);
    EXPECT_EQ(eng->time().frameCount(), 2u);

    // A negative scale is stored as zero, so game time cannot run backwards.
    eng->time().setTimeScale(-1);
    EXPECT_EQ(eng->time().timeScale(), 0.0f);
}

// ---------------------------------------------------------------- tasks

using CoreTask = CoreScheduleTest;

TEST_F(CoreTask, RunsSynchronouslyUntilItsFirstAwaitThenOncePerFrame) {
    std::vector<std::string> out;
    owner->startTask(steps(out));
    EXPECT_EQ(out, std::vector<std::string>{"before"});
    EXPECT_EQ(eng->taskCount(*owner), 1u);
    frames(1, 2.0f);  // a long frame is still one resumption
    EXPECT_EQ(out, (std::vector<std::string>{"before", "after one frame"}));
    frames(1);
    EXPECT_EQ(out.back(), "after two frames");
    EXPECT_EQ(eng->taskCount(*owner), 0u);
}

TEST_F(CoreTask, TaskThatNeverWaitsIsFinishedWhenStarted) {
    bool ran = false;
    owner->startTask(noWait(ran));
    EXPECT_TRUE(ran);
    EXPECT_EQ(eng->taskCount(*owner), 0u);
}

TEST_F(CoreTask, SecondsCountScaledTime) {
    struct Case {
        float timeScale;
        int framesUntilDone;  // of 1/8 s
    };
    // The wait is 0.5 s of game time. Scale 0.5 makes a frame worth 1/16 s, hence 8 frames; scale
    // 2 makes it 1/4 s, hence 2.
    for (Case c : {Case{1, 4}, Case{0.5f, 8}, Case{2, 2}}) {
        SCOPED_TRACE(c.timeScale);
        SetUp();
        bool done = false;
        eng->time().setTimeScale(c.timeScale);
        owner->startTask(waitSeconds(0.5f, done));
        frames(c.framesUntilDone - 1);
        EXPECT_FALSE(done);
        frames(1);
        EXPECT_TRUE(done);
        TearDown();
    }
}

TEST_F(CoreTask, StopAllTasksEndsThem) {
    int ticks = 0;
    owner->startTask(countFrames(ticks));
    frames(2);
    owner->stopAllTasks();
    frames(2);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(eng->taskCount(*owner), 0u);
}

TEST_F(CoreTask, DeactivatingTheObjectStopsItsTasks) {
    int ticks = 0;
    owner->startTask(countFrames(ticks));
    frames(1);
    // No frame runs between the two switches, so the task must be stopped at the moment of
    // deactivation. Activating again does not bring it back, and ticks stays at 1.
    owner->gameObject().setActive(false);
    owner->gameObject().setActive(true);
    frames(2);
    EXPECT_EQ(ticks, 1);
}

// op is taken by value so that the coroutine holds its own share of the operation across the wait
// and can read its progress afterwards.
Task awaitLoad(std::shared_ptr<engine::SceneLoadOperation> op, std::vector<float>& seen) {
    co_await op;
    seen.push_back(op->progress());
}

TEST_F(CoreTask, AwaitsABackgroundSceneLoad) {
    owner->gameObject().dontDestroyOnLoad();  // survives the switch it waits for
    std::vector<float> seen;
    auto op = eng->loadSceneAsync("LifecycleScene");
    owner->startTask(awaitLoad(op, seen));
    frames(1);  // the one-object scene is built and switched at the end of this frame
    // The load finishes after this frame's tasks have had their turn, so the waiting task resumes
    // in the next frame and then reads a progress of 1.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(eng->activeScene().name(), "LifecycleScene");
    frames(1);
    EXPECT_EQ(seen, std::vector<float>{1.0f});
}

}  // namespace
