// Bus-stop detection: the area's braking and judgement of position, heading and speed, its states, the
// cube colours and the bobbing marker.
#include <gtest/gtest.h>

#include <cmath>

#include "level_fixture.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using game::BusStopAreaScript;
using level_support::Bus;
using level_support::Stop;

// Plays single physics steps against one bus-stop area. A test places the bus, calls the area's
// trigger hooks with the bus's collider, then reads back the bus's velocity and the area's flags,
// cube and marker. Detection is read from the area's disabled flag: Activate() clears it and a
// completed stop sets it, so a test that judges several cases has to arm the area again before
// each one. The last test turns the physics on instead and lets the engine report the contacts.
class StopTest : public level_support::LevelTest {
protected:
    // An armed area at the origin, turned to yaw 0, and a bus with nothing to drive it. The physics
    // steps are played by calling the area's trigger hooks with the bus's tagged collider, so the
    // offsets are exact.
    void SetUp() override {
        LevelTest::SetUp();
        stop = makeStop("Stop", {0, 0, 0}, 0);
        // Half-widths of the window: the bus is inside while its x offset stays under 2 and its z
        // offset under 1, on either side.
        stop.area->tolarance = {2, 1};
        activate(stop.obj);
        // Needed after the object is activated, because a stop that has just been created leaves
        // its area closed.
        stop.area->Activate();
        bus = makeBus({0, 0, 0}, 90, false);
        activate(bus.root);
    }
    // With the defaults the bus stands still at an accepted heading, so place(offset) alone leaves
    // the position to decide.
    void place(Vec3 offset, float yaw = 90, Vec3 velocity = {}) {
        bus.root->transform().setPosition(offset);
        bus.root->transform().setEulerAngles({0, yaw, 0});
        bus.rb->setVelocity(velocity);
    }
    void stay() { stop.area->onTriggerStay(*bus.body); }
    // Deactivate() sets the same flag, so this means "detected" only while the test has not closed
    // the area itself.
    bool detected() const { return stop.area->disabled; }

    Stop stop;
    Bus bus;
};

TEST(BusStopHeading, IsAtRightAnglesToTheAreaEitherWay) {
    struct Case {
        float busYaw, areaYaw;
        bool accepted;
    };
    // With a tolerance of 10 the limits are strict: 80.5 and 99.5 pass, 80 and 100 do not. The
    // same holds around 270, since the bus may face either way along the road.
    const Case cases[] = {
        {90, 0, true},   {80.5f, 0, true}, {99.5f, 0, true}, {80, 0, false},    {100, 0, false},
        {180, 0, false}, {0, 0, false},    {270, 0, true},   {260.5f, 0, true}, {279.5f, 0, true},
        {260, 0, false}, {280, 0, false},  {10, 300, false}, {30, 300, true},   {210, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bus " << c.busYaw << ", area " << c.areaYaw);
        float a = BusStopAreaScript::HeadingDifference(c.busYaw, c.areaYaw);
        EXPECT_GE(a, 0);
        EXPECT_LT(a, 360);
        EXPECT_EQ(BusStopAreaScript::HeadingAccepted(a, 10), c.accepted);
    }
    // Fits bus minus area minus 90, wrapped: 10 - 300 - 90 = -380, which becomes 340. A right
    // angle then reads as 0 or 180, and 340 is 20 off, so the pair is refused above.
    EXPECT_FLOAT_EQ(BusStopAreaScript::HeadingDifference(10, 300), 340);
}

TEST_F(StopTest, ThePositionWindowHasStrictBounds) {
    struct Case {
        Vec3 offset;
        bool inside;
    };
    // Height plays no part: the second bus is 5 units up and still inside. An offset equal to the
    // tolerance, such as x 2.0 or z 1.0, is outside.
    const Case cases[] = {
        {{1.9f, 0, 0.9f}, true},  {{-1.9f, 5, -0.9f}, true}, {{2.0f, 0, 0.5f}, false},
        {{0.5f, 0, 1.0f}, false}, {{0, 0, -1.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << ", " << c.offset.z);
        stop.area->Activate();
        stop.area->showOnEnter = true;
        // Switched off first, so a mesh that is on afterwards can only have been turned on by the
        // step.
        stop.area->mr->setEnabled(false);
        place(c.offset);
        stay();
        EXPECT_EQ(detected(), c.inside);
        EXPECT_EQ(stop.area->mr->enabled(), !c.inside) << "the area shows itself to a bus outside the window";
    }
}

TEST_F(StopTest, OutsideTheWindowTheAreaMeshFollowsShowOnEnter) {
    place({3, 0, 0});
    stop.area->showOnEnter = false;
    // Starts visible, so the step has to hide it rather than merely leave it alone.
    stop.area->mr->setEnabled(true);
    stay();
    EXPECT_FALSE(stop.area->mr->enabled());
}

TEST_F(StopTest, TheAreaBrakesEveryStepEvenOutsideTheWindow) {
    stop.area->areaFriction = 0.05f;
    place({3, 0, 0}, 0, {0, 0, 10});
    // Each step divides the speed by 1 + areaFriction, which gives 10 / 11.47, or about 0.87 m/s,
    // after fifty.
    for (int i = 0; i < 50; ++i) stay();
    // 10 m/s / 1.05^50: about 9 % left after one second of steps.
    EXPECT_NEAR(bus.rb->velocity().z, 10 / std::pow(1.05, 50), 1e-3);
    EXPECT_FALSE(detected());
}

TEST_F(StopTest, OneStepInTheWindowBrakesByPhaseAndCompletesBelowAThousandth) {
    stop.area->areaFriction = 0.05f;
    stop.area->tolaranceAreaFriction = 0.1f;
    stop.area->maxSpeed = 3;
    struct Case {
        float yaw, speed;
        float after;  // speed after the step
        bool done;
    };
    // The area brake comes first and the speed left by it is what gets judged. 3.2 / 1.05 is 3.05,
    // still over 3, so the second brake stays off; 2.0 / 1.05 is 1.90, so it acts as well. 0.001 /
    // 1.05 falls under a thousandth and completes the stop, whereas 0.00106 / 1.05 is 0.00101 and
    // does not.
    const Case cases[] = {
        {90, 5.0f, 5.0f / 1.05f, false},                 // too fast: the area brake only
        {90, 3.2f, 3.2f / 1.05f, false},                 // still above maxSpeed after the area brake
        {90, 2.0f, 2.0f / 1.05f / 1.1f, false},          // slow enough: both brakes
        {90, 0.00106f, 0.00106f / 1.05f / 1.1f, false},  // still a thousandth after the area brake
        {270, 0.001f, 0.0f, true},                       // standing: detected, velocity cleared
        {0, 0.0005f, 0.0005f / 1.05f, false},            // standing but along the area's axis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << ", speed " << c.speed);
        // The fifth case closes the area by being detected; without arming it again the sixth
        // would not be braked.
        stop.area->Activate();
        place({0.5f, 0, 0.5f}, c.yaw, {c.speed, 0, 0});
        stay();
        EXPECT_NEAR(bus.rb->velocity().length(), c.after, 1e-6);
        EXPECT_EQ(detected(), c.done);
    }
}

TEST_F(StopTest, ABusSlowingInTheWindowStopsInTheFirstStepBelowAThousandth) {
    stop.area->areaFriction = 0.05f;
    stop.area->tolaranceAreaFriction = 0.1f;
    stop.area->maxSpeed = 3;
    // Starts above maxSpeed, so the first steps use the area brake alone. The fifteenth leaves 6 /
    // 1.05^15, about 2.89, and from there both brakes act.
    place({0, 0, 0}, 90, {0, 0, 6});
    int steps = 0;
    float before = 0;
    // The step limit ends the loop if detection never comes; the assertion after it then reports
    // the failure.
    while (!detected() && steps < 500) {
        before = bus.rb->velocity().length();
        stay();
        ++steps;
    }
    ASSERT_TRUE(detected());
    // The step before still left a thousandth after its area brake; both brakes then took it below.
    EXPECT_LT(before / 1.05f, 0.001f);
    // Lower bound: the previous step had at least 0.001 left after its area brake and divided that
    // by 1.1, and this step divides by 1.05 again, giving about 0.000866. The small slack is for
    // float rounding.
    EXPECT_GT(before / 1.05f, 0.001f / 1.1f / 1.05f - 1e-6f);
    EXPECT_EQ(bus.rb->velocity(), Vec3(0, 0, 0));
    stay();
    EXPECT_TRUE(detected()) << "a detected area judges nothing more";
}

TEST_F(StopTest, ADisabledAreaNeitherBrakesNorJudges) {
    stop.area->Deactivate();
    stop.area->areaFriction = 0.5f;
    // Position, heading and speed would all pass, so only the closed area explains the untouched
    // velocity.
    place({0, 0, 0}, 90, {0, 0, 2});
    stay();
    EXPECT_EQ(bus.rb->velocity(), Vec3(0, 0, 2));
    EXPECT_FALSE(stop.area->marketEnabled);
}

TEST_F(StopTest, BodiesWithoutThePlayerTagOnlyColourTheCube) {
    stop.area->entercolor = {0, 1, 0, 1};
    stop.area->exitcolor = {1, 0, 0, 0.5f};
    stop.area->areaFriction = 0.5f;
    GameObject* car = root("Car");
    auto* rb = car->addComponent<engine::Rigidbody>();
    auto* box = car->addComponent<engine::BoxCollider>();
    activate(car);
    rb->setVelocity({0, 0, 1});
    auto cube = [&] { return stop.cube->getComponent<engine::MeshRenderer>()->material().color; };

    stop.area->onTriggerEnter(*box);
    EXPECT_EQ(cube(), engine::Color(0, 1, 0, 1));
    // With a friction of 0.5 a single braked step would already cut the speed to 0.67, so ten
    // steps make any braking plain.
    for (int i = 0; i < 10; ++i) stop.area->onTriggerStay(*box);
    EXPECT_EQ(rb->velocity(), Vec3(0, 0, 1));
    EXPECT_TRUE(stop.area->marketEnabled);
    EXPECT_FALSE(detected());
    stop.area->onTriggerExit(*box);
    EXPECT_EQ(cube(), engine::Color(1, 0, 0, 0.5f));
}

TEST_F(StopTest, LeavingAnArmedAreaArmsItAgainButLeavingAServedOneDoesNot) {
    // Inside the trigger but outside the window: the marker hides, yet nothing is detected.
    place({5, 0, 0});
    stay();
    EXPECT_FALSE(stop.area->marketEnabled) << "the marker hides while the bus is inside";
    EXPECT_FALSE(stop.marker->activeSelf());
    stop.area->onTriggerExit(*bus.body);
    EXPECT_TRUE(stop.area->marketEnabled);
    EXPECT_TRUE(stop.marker->activeSelf());
    EXPECT_FALSE(stop.area->disabled);

    place({0, 0, 0});
    stay();
    ASSERT_TRUE(detected());
    // Detection and Deactivate() both leave disabled set, but the exit hook tells them apart: it
    // arms a detected area again and leaves a deactivated one closed.
    stop.area->onTriggerExit(*bus.body);
    EXPECT_FALSE(stop.area->disabled) << "a detected stop the controller ignored is served again";

    stop.area->Deactivate();
    stop.area->onTriggerExit(*bus.body);
    EXPECT_TRUE(stop.area->disabled);
    EXPECT_FALSE(stop.area->marketEnabled);
    EXPECT_FALSE(stop.marker->activeSelf());
}

TEST_F(StopTest, TheMarkerBobsAroundItsRestAndGoesBackExactly) {
    stop.area->markerEffectHeight = 0.5f;
    stop.area->markerEffectSpeed = 2;
    Vec3 rest = stop.marker->transform().localPosition();
    float lowest = 0, highest = 0, first = 0;
    // Two units a second for four seconds is 0.04 a frame and 8 units of travel, about four full
    // swings of 2 units each.
    for (int i = 0; i < 200; ++i) {
        frames(1, 0.02f);
        float offset = stop.marker->transform().localPosition().y - rest.y;
        if (i == 0) first = offset;
        lowest = std::min(lowest, offset);
        highest = std::max(highest, offset);
        EXPECT_NEAR(offset, stop.area->markerCurrent.y, 1e-4);
    }
    EXPECT_GT(first, 0) << "it starts upwards";
    // The marker turns round only after passing the height, so it overshoots by up to one frame's
    // 0.04.
    EXPECT_GT(highest, 0.5f);
    EXPECT_LE(highest, 0.5f + 0.04f + 1e-4f);
    EXPECT_LT(lowest, -0.5f);
    EXPECT_GE(lowest, -0.5f - 0.04f - 1e-4f);

    place({5, 0, 0});
    stay();  // the bus inside hides it
    EXPECT_EQ(stop.marker->transform().localPosition(), rest);
    EXPECT_FALSE(stop.marker->activeSelf());
    stop.area->onTriggerExit(*bus.body);
    // Seven frames carry the marker about 0.28 away from its rest, so Deactivate() has something
    // to undo.
    frames(7, 0.02f);
    stop.area->Deactivate();
    EXPECT_EQ(stop.marker->transform().localPosition(), rest);
}

TEST_F(StopTest, DebugWritesTheJudgementToTheLog) {
    stop.area->debug = true;
    place({1.5f, 0, -0.5f}, 90, {0, 0, 0.5f});
    stay();
    EXPECT_TRUE(logged("Fark : 1.5,-0.5"));
    EXPECT_TRUE(logged("INAREA Speed : "));
    EXPECT_TRUE(logged("INAREA Angle : True A:"));

    // Without this the lines of the first step would still be found below.
    engine::log::clearHistory();
    stop.area->debug = false;
    stay();
    EXPECT_FALSE(logged("Fark : "));
    EXPECT_FALSE(logged("INAREA"));
}

TEST_F(StopTest, TheStopFindsItsAreaClosedWhenCreated) {
    Stop fresh = makeStop("Fresh", {20, 0, 0});
    activate(fresh.obj);
    EXPECT_EQ(fresh.script->area.get(), fresh.area);
    EXPECT_TRUE(fresh.area->disabled);
    EXPECT_TRUE(fresh.area->closed);
    EXPECT_EQ(fresh.area->markerTransform.get(), fresh.marker);
    EXPECT_EQ(fresh.area->Cube.get(), fresh.cube);
}

// With the physics running: the trigger reports of a moving bus reach the area.
TEST_F(StopTest, ABusRollingThroughIsBrakedByThePhysicsSteps) {
    physics();
    stop.area->areaFriction = 0.02f;
    // At x 3 and yaw 0 both position and heading fail, so the bus is braked but can never be
    // detected.
    place({3, 0, -20}, 0, {0, 0, 8});  // beside the window, along the area's long side
    run(1.0f);
    float inside = 0;
    bool entered = false;
    for (int i = 0; i < 100; ++i) {
        float before = bus.rb->velocity().z;
        run(0.02f);
        float after = bus.rb->velocity().z;
        // A braked step at 8 m/s loses about 0.16, far above this threshold, which only filters
        // out rounding.
        if (after < before - 1e-4f) {
            entered = true;
            inside = after;
        }
    }
    EXPECT_TRUE(entered);
    // Equals about 5.38 m/s, so the bus must have been braked in more than twenty steps, not just
    // on entry.
    EXPECT_LT(inside, 8 / std::pow(1.02, 20));
    EXPECT_FALSE(detected());
}

}  // namespace
