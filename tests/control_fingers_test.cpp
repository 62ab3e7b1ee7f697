// A script's fingers on the on-screen driving controls: the wheel turned by steps so that the controls
// keep its sense past half a turn, and the autopilot's throttle and steering played as pedals, pads and
// the wheel.
#include "script/control_fingers.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/engine.h"
#include "platform/input/driving_controls.h"
#include "platform/input/mobile_input.h"

namespace {

using app::script::ControlFingers;
constexpr float kFrame = 1.0f / 60.0f;

class FingersTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedMode = engine::MobileInput::mode();
        engine::MobileInput::setMode(2);
        e = std::make_unique<engine::Engine>(engine::EngineConfig{});
        controls = std::make_unique<engine::DrivingControls>(*e, engine::Vec2{1280, 720});
        e->addSystem(controls.get());
        fingers = std::make_unique<ControlFingers>(*e);
        engine::Input::of(*e).setScript([this](engine::Input& in, float) { fingers->beginFrame(in); });
        e->frame(kFrame);
    }
    void TearDown() override {
        fingers.reset();
        controls.reset();
        e.reset();
        engine::MobileInput::setMode(savedMode);
    }
    void useMode(int mode) {
        engine::MobileInput::setMode(mode);
        e->frame(kFrame);
    }
    // Frames until the fingers are where they were sent, and one more for the controls to see them.
    void settle() {
        for (int i = 0; i < 60 && !fingers->settled(); ++i) e->frame(kFrame);
        e->frame(kFrame);
    }
    bool held(const std::string& pad) {
        for (auto& p : controls->pads())
            if (p.name == pad) return p.held;
        ADD_FAILURE() << "no pad " << pad;
        return false;
    }
    float axis(const char* name) { return engine::Input::of(*e).getAxis(name); }
    // Frames out of 60 in which each pad is held while the autopilot asks for the same every frame.
    struct Counts {
        int gas = 0, brake = 0, left = 0, right = 0;
    };
    Counts drive(float throttle, float steer) {
        Counts n;
        for (int i = 0; i < 60; ++i) {
            fingers->drive(throttle, steer);
            e->frame(kFrame);
            n.gas += held("PedalGas");
            n.brake += held("PedalBrake");
            if (controls->mode() == 0) {
                n.left += held("SteerLeft");
                n.right += held("SteerRight");
            }
        }
        return n;
    }

    int savedMode = 2;
    std::unique_ptr<engine::Engine> e;
    std::unique_ptr<engine::DrivingControls> controls;
    std::unique_ptr<ControlFingers> fingers;
};

TEST_F(FingersTest, TheWheelTurnsFromOneLockToTheOtherAndSpringsBackWhenLetGo) {
    ASSERT_EQ(fingers->press("SteeringWheel", 135), "");
    settle();
    EXPECT_EQ(fingers->held("SteeringWheel", 135), "");
    EXPECT_FLOAT_EQ(axis("SteeringWheel"), 1.0f);
    // Three quarters of a turn the other way: in one move the finger's angle would wrap round and
    // read as a quarter turn to the right.
    ASSERT_EQ(fingers->press("SteeringWheel", -135), "");
    settle();
    EXPECT_EQ(fingers->held("SteeringWheel", -135), "");
    EXPECT_FLOAT_EQ(axis("SteeringWheel"), -1.0f);
    fingers->release("SteeringWheel");
    settle();
    EXPECT_EQ(fingers->letGo("SteeringWheel"), "");
    EXPECT_FLOAT_EQ(axis("SteeringWheel"), 0.0f);
}

TEST_F(FingersTest, PedalsAreHeldWithTheWheelAndControlsOfAnotherModeAreRefused) {
    ASSERT_EQ(fingers->press("PedalGas"), "");
    ASSERT_EQ(fingers->press("SteeringWheel", -45), "");
    settle();
    EXPECT_TRUE(held("PedalGas"));
    EXPECT_FLOAT_EQ(axis("PedalGas"), 1.0f);
    EXPECT_FLOAT_EQ(axis("SteeringWheel"), -45.0f / 135.0f);
    EXPECT_NE(fingers->press("SteerLeft").find("not shown in this steering mode"), std::string::npos);
    controls->setEnabled(false);
    EXPECT_NE(fingers->press("PedalBrake").find("not shown"), std::string::npos);
    EXPECT_NE(fingers->press("Throttle").find("no on-screen control"), std::string::npos);
}

TEST_F(FingersTest, TheAutopilotsThrottleIsTheShareOfFramesAPedalIsDown) {
    struct Case {
        float throttle;
        int gas, brake;
    };
    for (const Case c : {Case{1, 60, 0}, Case{0.5f, 30, 0}, Case{0.25f, 15, 0}, Case{0, 0, 0},
                         Case{-1, 0, 60}, Case{-0.5f, 0, 30}}) {
        Counts n = drive(c.throttle, 0);
        EXPECT_NEAR(n.gas, c.gas, 1) << c.throttle;
        EXPECT_NEAR(n.brake, c.brake, 1) << c.throttle;
    }
}

TEST_F(FingersTest, TheAutopilotSteersWithTheWheelOrTheSteeringPads) {
    drive(1, 0.5f);
    EXPECT_EQ(fingers->held("SteeringWheel", 67.5f), "");
    useMode(0);
    Counts n = drive(1, -0.25f);
    EXPECT_NEAR(n.left, 15, 1);
    EXPECT_EQ(n.right, 0);
    n = drive(0, 1);
    EXPECT_EQ(n.left, 0);
    EXPECT_EQ(n.right, 60);
    // Tilt has nothing on the screen to steer with.
    useMode(1);
    EXPECT_FALSE(fingers->drive(1, 0.5f));
}

}  // namespace

namespace {

// Every mode's pads sized for a thumb, clear of the screen's edges and of the advert banner's strip
// along the bottom middle (x 320..960, the lowest 100 units of a 1280 x 720 screen).
TEST(OnScreenLayout, PadsAreThumbSizedAndKeepClearOfTheEdgesAndTheBanner) {
    const int savedMode = engine::MobileInput::mode();
    engine::Engine e(engine::EngineConfig{});
    engine::DrivingControls controls(e, {1280, 720});
    e.addSystem(&controls);
    for (int mode : {0, 1, 2}) {
        engine::MobileInput::setMode(mode);
        e.frame(kFrame);
        ASSERT_FALSE(controls.pads().empty()) << mode;
        for (const auto& p : controls.pads()) {
            SCOPED_TRACE(p.name + " in mode " + std::to_string(mode));
            float x0 = p.x * 1280, y0 = p.y * 720, x1 = (p.x + p.w) * 1280, y1 = (p.y + p.h) * 720;
            EXPECT_GE(x1 - x0, 90);
            EXPECT_GE(y1 - y0, 90);
            EXPECT_GE(x0, 20);
            EXPECT_GE(y0, 20);
            EXPECT_LE(x1, 1260);
            EXPECT_LE(y1, 700);
            bool overBanner = x1 > 320 && x0 < 960 && y1 > 620;
            EXPECT_FALSE(overBanner);
        }
    }
    engine::MobileInput::setMode(savedMode);
}

}  // namespace
