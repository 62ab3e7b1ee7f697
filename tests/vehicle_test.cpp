// The bus's vehicle controller on the real physics: drive, gearbox, brakes and reverse, steering about
// the rear axle, the input paths, collisions, the engine's hum, the follow camera and the garage's stats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/register.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/handling.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

using engine::GameObject;
using engine::Key;
using engine::Vec3;
using engine::VehicleController;

// Length of a rendered frame, which is shorter than the 0.02 s physics step: 60 frames share 50
// steps, so some frames run no step. Tests that need exactly one step per frame pass
// engine::Time::kFixedDeltaTime instead.
constexpr float kDt = 1.0f / 60.0f;
// Multiplying by this turns km/h into m/s, so 90 * kKmh is 25. The tuning speeds are in km/h while
// speed() is in m/s, so each comparison between them needs it.
constexpr float kKmh = 1.0f / 3.6f;

// Cuts the compiler's path for this source file at the last slash, so "tests/vehicle_test.cpp"
// gives "tests/data/assets". The result follows the path form handed to the compiler and depends
// on '/' as the separator.
std::string assetsDir() {
    std::string f = __FILE__;
    return f.substr(0, f.find_last_of('/')) + "/data/assets";
}

// Records the controller's collision count at the moment it is told, so the order is visible.
class VehicleTestListener : public engine::Component, public engine::VehicleCollisionListener {
    ENGINE_COMPONENT(VehicleTestListener)
public:
    // Grows in step with others: index i in both lists describes the same collision.
    std::vector<int> countsSeen;
    std::vector<GameObject*> others;
    // Reads the controller from its own object and dereferences it unchecked, so this listener
    // must sit on an object that has a VehicleController.
    void onVehicleCollision(const engine::Collision& c) override {
        countsSeen.push_back(gameObject().getComponent<VehicleController>()->collisionCount());
        others.push_back(c.gameObject);
    }
};
ENGINE_REGISTER(VehicleTestListener, "VehicleTestListener", "") {}

// Sets the process-wide input mode for one test and puts the old one back.
class ModeScope {
public:
    // The initialiser list saves the old mode before the body sets the new one. The other way
    // round, the destructor would restore the test's own mode.
    explicit ModeScope(int mode) : old_(engine::MobileInput::mode()) { engine::MobileInput::setMode(mode); }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT, so
    // the mode does not leak into the next test.
    ~ModeScope() { engine::MobileInput::setMode(old_); }

private:
    int old_;
};

// A bus built in code: a root with a Rigidbody and the controller, its collider on a child as in the
// prefabs, facing +Z at the origin, engine running, semi-automatic gearbox.
struct Rig {
    // Must stay declared before world, which is built from it. Members are destroyed in reverse
    // order, so the world goes first and the engine last.
    engine::Engine eng{engine::EngineConfig{assetsDir(), 12345}};
    engine::PhysicsWorld world{eng};
    GameObject* bus = nullptr;
    engine::Rigidbody* rb = nullptr;
    VehicleController* vc = nullptr;

    // The tune callback runs last, after the defaults are set and the engine is started, so a test
    // can override either. An empty callback is skipped.
    explicit Rig(const std::function<void(VehicleController&, engine::Rigidbody&)>& tune = {}) {
        bus = eng.createObject("bus");
        rb = bus->addComponent<engine::Rigidbody>();
        GameObject* body = eng.createObject("Body", bus);
        // A box 3 high centred at 1.5 has its underside at y = 0. With a length of 9 its front is
        // 4.5 ahead of the root, the figure the wall test relies on.
        body->transform().setLocalPosition({0, 1.5f, 0});
        body->addComponent<engine::BoxCollider>()->setSize({2.5f, 3, 9});
        vc = bus->addComponent<VehicleController>();
        vc->semiAutomaticGearbox = true;
        vc->StartEngine();
        if (tune) tune(*vc, *rb);
    }

    engine::Input& input() { return engine::Input::of(eng); }
    void run(float seconds) { eng.runFor(seconds, kDt); }
    // Runs frame by frame until the condition holds or the time is up; the seconds it took, or -1.
    float runUntil(float limit, const std::function<bool()>& done) {
        float t = 0;
        while (t < limit) {
            // A frame runs before the condition is first checked, so even a condition that already
            // holds takes one frame. Success therefore returns a positive time, and callers test
            // the result with > 0.
            eng.frame(kDt);
            t += kDt;
            if (done()) return t;
        }
        // Negative, so it cannot be mistaken for a time.
        return -1;
    }
    Vec3 forward() const { return engine::forwardOfYaw(rb->yaw()); }
    // The offset is signed along the heading: a negative value puts the axle behind the root.
    Vec3 rearAxle() const { return rb->position() + forward() * vc->rearAxleOffset; }
    void releaseAll() {
        // Covers only the keys. Values given through setAxis keep acting after this call.
        for (Key k : {Key::Up, Key::Down, Key::Left, Key::Right, Key::W, Key::A, Key::S, Key::D, Key::Space})
            input().setKey(k, false);
    }
};

// With a mass of zero or less the object gets a collider but no Rigidbody, which is how the wall
// becomes an immovable obstacle. A positive mass makes it a body that can be pushed.
GameObject* addBox(engine::Engine& eng, const std::string& name, Vec3 pos, Vec3 size, float mass) {
    GameObject* o = eng.createObject(name);
    o->transform().setPosition(pos);
    if (mass > 0) o->addComponent<engine::Rigidbody>()->mass = mass;
    o->addComponent<engine::BoxCollider>()->setSize(size);
    return o;
}

// Force over mass is 15400 / 7000 = 2.2 m/s² before resistance, with a top speed of 50 km/h, about
// 13.9 m/s.
void slowBus(VehicleController& vc, engine::Rigidbody&) {
    vc.mass = 7000;
    vc.maxEngineForce = 15400;
    vc.maxSpeed = 50;
}

// Heavier than the slow bus yet quicker: 40800 / 12000 = 3.4 m/s² before resistance, with a top
// speed of 90 km/h, which is 25 m/s.
void fastBus(VehicleController& vc, engine::Rigidbody&) {
    vc.mass = 12000;
    vc.maxEngineForce = 40800;
    vc.maxSpeed = 90;
}

// ---------------------------------------------------------------- driving

TEST(VehicleDrive, ThrottleAcceleratesUpToTheBusesOwnTopSpeed) {
    struct Case {
        const char* name;
        void (*tune)(VehicleController&, engine::Rigidbody&);
    };
    float reached[2] = {};
    int i = 0;
    for (Case c : {Case{"slow", slowBus}, Case{"fast", fastBus}}) {
        SCOPED_TRACE(c.name);
        Rig rig(c.tune);
        rig.input().setKey(Key::W, true);
        float top = rig.vc->maxSpeed * kKmh;
        float fastest = 0, previous = 0;
        bool rising = true;
        // Forty seconds of driving, long enough for either tuning to come within 2 percent of its
        // top speed.
        for (int f = 0; f < 60 * 40; ++f) {
            rig.eng.frame(kDt);
            float v = rig.vc->speed();
            fastest = std::max(fastest, v);
            // Compares with the frame before and allows 1e-4 m/s for rounding, so a dip at a gear
            // change would be noticed even if the speed recovered later.
            if (v < previous - 1e-4f) rising = false;
            previous = v;
        }
        EXPECT_TRUE(rising) << "full throttle never loses speed";
        EXPECT_LE(fastest, top * 1.0001f);
        EXPECT_GE(rig.vc->speed(), top * 0.98f);
        EXPECT_NEAR(rig.rb->position().x, 0.0f, 1e-3f) << "straight ahead";
        reached[i++] = rig.vc->speed();
    }
    // The tops lie 40 km/h apart. Checking for a 10 km/h gap shows that each bus obeys its own
    // maxSpeed and not a limit they share.
    EXPECT_GT(reached[1], reached[0] + 10 * kKmh);
}

TEST(VehicleDrive, SemiAutomaticGearboxShiftsUpWithSpeed) {
    Rig rig;
    rig.input().setKey(Key::W, true);
    // Starts with the gear before the first frame, then gains an entry only when the gear changes.
    // A skipped gear or a shift back down would therefore make the list differ from 1, 2, 3 and so
    // on.
    std::vector<int> gears{rig.vc->gear()};
    float top = rig.vc->maxSpeed * kKmh;
    for (int f = 0; f < 60 * 30; ++f) {
        rig.eng.frame(kDt);
        if (rig.vc->gear() != gears.back()) gears.push_back(rig.vc->gear());
        // Each gear covers its own speed band: never below the gear beneath's top, never above its own.
        int g = rig.vc->gear();
        // Checked on every frame, so an upshift that comes too late fails in the frame where the
        // speed passes the current gear's limit.
        EXPECT_LE(rig.vc->speed(), engine::handling::gearTopSpeed(*rig.vc, g) + 1e-3f) << "gear " << g;
    }
    std::vector<int> expected;
    for (int g = 1; g <= rig.vc->gears; ++g) expected.push_back(g);
    EXPECT_EQ(gears, expected) << "one gear at a time, all the way up";
    EXPECT_GE(rig.vc->speed(), top * 0.98f);

    // Braking hard takes it down again.
    rig.input().setKey(Key::W, false);
    // Space is the handbrake. The S key would not do here, since held past standstill it selects
    // reverse and the gear would end at -1.
    rig.input().setKey(Key::Space, true);
    rig.run(8);
    EXPECT_EQ(rig.vc->gear(), 1);
}

TEST(VehicleDrive, WithoutTheGearboxTheBusStaysInFirstWithALowerTopSpeed) {
    // The callback runs after Rig has switched the gearbox on, so this setting is the one that
    // stays.
    Rig rig([](VehicleController& vc, engine::Rigidbody&) { vc.semiAutomaticGearbox = false; });
    rig.input().setKey(Key::W, true);
    float fastest = 0;
    for (int f = 0; f < 60 * 30; ++f) {
        rig.eng.frame(kDt);
        EXPECT_EQ(rig.vc->gear(), 1);
        fastest = std::max(fastest, rig.vc->speed());
    }
    float firstTop = engine::handling::gearTopSpeed(*rig.vc, 1);
    // Makes sure first gear's limit is well below the bus's top speed. Without that gap the two
    // bounds below could not tell a bus held in first from one that shifts.
    EXPECT_LT(firstTop, rig.vc->maxSpeed * kKmh * 0.75f);
    EXPECT_LE(fastest, firstTop * 1.0001f);
    EXPECT_GE(fastest, firstTop * 0.98f);
}

TEST(VehicleDrive, BrakeStopsThenReversesUpToReverseTopSpeedAndThrottleComesBack) {
    Rig rig;
    rig.input().setKey(Key::W, true);
    // Brings the bus to at least 40 km/h. The assertion ends the test if that takes over 20
    // seconds, because the stopping figures below need a real starting speed.
    ASSERT_GT(rig.runUntil(20, [&] { return rig.vc->speed() >= 40 * kKmh; }), 0);
    rig.input().setKey(Key::W, false);
    rig.input().setKey(Key::S, true);

    float v0 = rig.vc->speed();
    float z0 = rig.rb->position().z;
    // Brake and rolling resistance act together as one constant deceleration. That allows the
    // textbook forms below: time v / a and distance v² / 2a. For example, 10 m/s at 5 m/s² would
    // take 2 s and 10 m.
    float decel = rig.vc->brakeForce / rig.vc->mass + rig.vc->rollingResistance;
    float stopTime = rig.runUntil(10, [&] { return rig.vc->speed() <= 0.0f; });
    ASSERT_GT(stopTime, 0);
    // The tolerance has to cover the measuring itself: runUntil only sees whole frames of 1/60 s,
    // and the physics moves in steps of 0.02 s.
    EXPECT_NEAR(stopTime, v0 / decel, 0.1f);
    EXPECT_NEAR(rig.rb->position().z - z0, v0 * v0 / (2 * decel), 0.6f);

    // Held on, the brake pedal now drives backwards, no faster than the reverse top speed.
    float slowest = 0;
    for (int f = 0; f < 60 * 10; ++f) {
        rig.eng.frame(kDt);
        // Speed is signed, so the fastest reversing shows up as the lowest value.
        slowest = std::min(slowest, rig.vc->speed());
    }
    EXPECT_EQ(rig.vc->gear(), -1);
    float reverseTop = rig.vc->reverseMaxSpeed * kKmh;
    // The bounds look swapped because reverse speeds are negative: not below -top at any frame,
    // and within 2 percent of it at the end.
    EXPECT_GE(slowest, -reverseTop * 1.0001f);
    EXPECT_LE(rig.vc->speed(), -reverseTop * 0.98f);

    // The gas pedal brakes the reversing bus, then drives it forward again.
    rig.input().setKey(Key::S, false);
    rig.input().setKey(Key::W, true);
    // The speed has to climb from negative through zero to above 1 m/s within 5 seconds, so this
    // covers the braking and the pull-away in one go.
    ASSERT_GT(rig.runUntil(5, [&] { return rig.vc->speed() > 1.0f; }), 0);
    EXPECT_GE(rig.vc->gear(), 1);
}

TEST(VehicleDrive, ABrakeStrongerThanTheEngineHoldsTheBusStill) {
    Rig rig;
    rig.input().setKey(Key::W, true);
    rig.input().setKey(Key::Space, true);
    rig.run(3);
    // Exact equality is intended. Engine and brake fighting each other must not leave even a tiny
    // creep, and the position check below would expose one that had built up.
    EXPECT_EQ(rig.vc->speed(), 0.0f);
    EXPECT_EQ(rig.rb->position().z, 0.0f);
}

TEST(VehicleDrive, WithoutControlTheBusRollsOutUnderRollingResistance) {
    struct Case {
        const char* name;
        std::function<void(VehicleController&)> takeAway;
    };
    const Case cases[] = {
        {"control taken", [](VehicleController& vc) { vc.setCanControl(false); }},
        {"engine killed", [](VehicleController& vc) { vc.KillEngine(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.input().setKey(Key::W, true);
        ASSERT_GT(rig.runUntil(20, [&] { return rig.vc->speed() >= 30 * kKmh; }), 0);
        c.takeAway(*rig.vc);
        // W is still held as well, so the zero controls checked below mean that the input is
        // ignored and not merely absent.
        rig.input().setKey(Key::S, true);  // not heard either
        rig.input().setKey(Key::D, true);
        // Gives the change a frame to take effect before the starting speed is read.
        rig.eng.frame(kDt);
        float v0 = rig.vc->speed();
        rig.run(2);
        EXPECT_EQ(rig.vc->controls().throttle, 0.0f);
        EXPECT_EQ(rig.vc->controls().brake, 0.0f);
        EXPECT_EQ(rig.vc->controls().steer, 0.0f);
        // Rolling resistance is a plain deceleration in m/s², so two seconds take off twice its
        // value, whatever the mass.
        EXPECT_NEAR(rig.vc->speed(), v0 - 2 * rig.vc->rollingResistance, 0.05f);
        EXPECT_NEAR(rig.rb->position().x, 0.0f, 1e-3f);
        // It comes to rest and stays there: no reverse without a driver.
        rig.run(30);
        EXPECT_EQ(rig.vc->speed(), 0.0f);
        // The S key has been down the whole time, so a gear of -1 here would mean that the brake
        // pedal still reached the gearbox.
        EXPECT_GE(rig.vc->gear(), 1);
    }
}

TEST(VehicleDrive, ControlsAreIgnoredAtRestWithoutControlOrEngine) {
    struct Case {
        const char* name;
        bool canControl, engineRunning;
    };
    for (Case c :
         {Case{"no control", false, true}, Case{"engine off", true, false}, Case{"neither", false, false}}) {
        SCOPED_TRACE(c.name);
        Rig rig([&](VehicleController& vc, engine::Rigidbody&) {
            // Sets the flags directly, after Rig has already called StartEngine, so each case
            // begins at rest in the state it names.
            vc.canControl = c.canControl;
            vc.engineRunning = c.engineRunning;
        });
        rig.input().setKey(Key::W, true);
        rig.input().setKey(Key::D, true);
        // The axis asks for throttle by a second path besides the W key, so ignoring the keys
        // alone would not be enough to pass.
        rig.input().setAxis("Vertical", 1);
        rig.run(2);
        EXPECT_EQ(rig.rb->position(), (Vec3{0, 0, 0}));
        EXPECT_EQ(rig.rb->yaw(), 0.0f);
        EXPECT_EQ(rig.vc->steering(), 0.0f);
    }
}

// ---------------------------------------------------------------- steering

TEST(VehicleSteering, TurnsAboutTheRearAxleWithTheBicycleYawRate) {
    struct Case {
        const char* name;
        float steer;
        float drag, angularDrag;  // the prefabs give the body damping of its own
        bool reverse;
    };
    const Case cases[] = {
        {"right", 1, 0, 0.05f, false},
        {"left, half lock", -0.5f, 0, 0.05f, false},
        {"right, damped body", 1, 0.05f, 2.0f, false},
        {"reversing right", 1, 0.05f, 2.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig([&](VehicleController&, engine::Rigidbody& rb) {
            rb.drag = c.drag;
            rb.angularDrag = c.angularDrag;
        });
        Key pedal = c.reverse ? Key::S : Key::W;
        rig.input().setKey(pedal, true);
        // Gains speed before steering, since the yaw rate is proportional to speed and a standing
        // bus would give nothing to measure. Reversing gets a second more.
        rig.run(c.reverse ? 3 : 2);
        rig.input().setAxis("Horizontal", c.steer);

        // One physics step a frame: each frame's displacement of the rear axle is one step's chord.
        const float h = engine::Time::kFixedDeltaTime;
        float turnedBy = 0;
        float worstSlip = 0, worstRate = 0;
        for (int f = 0; f < 50 * 6; ++f) {
            float yaw0 = rig.rb->yaw();
            Vec3 rear0 = rig.rearAxle();
            // The wheel position before the step, kept to check that one step moves it by no more
            // than steerRate * h.
            float steer = rig.vc->steering();
            rig.eng.frame(h);
            // Takes the short signed way round, so a yaw that wraps at a full turn does not count
            // as a jump of hundreds of degrees.
            float dYaw = engine::deltaAngle(yaw0, rig.rb->yaw());
            turnedBy += dYaw;
            // The rear axle moves along the heading half-way through the step: no sideways slip.
            Vec3 mid = engine::forwardOfYaw(yaw0 + 0.5f * dYaw);
            Vec3 move = rig.rearAxle() - rear0;
            move.y = 0;
            // The vector (mid.z, 0, -mid.x) points to the right of the heading: facing +Z it is
            // +X. The dot product is the sideways part of the move, and dividing by h turns it
            // into m/s.
            worstSlip = std::max(worstSlip, std::fabs(move.dot(Vec3{mid.z, 0, -mid.x})) / h);
            // And the body turns at v / L × tan(delta) for that speed and the wheel's position.
            float v = move.dot(mid) / h;
            // Read after the frame on purpose: the step is expected to move the wheel first and
            // then turn the body by the new position.
            float wheel = rig.vc->steering();
            EXPECT_LE(std::fabs(wheel - steer), rig.vc->steerRate * h + 1e-6f);
            // yawRate gives radians per second. The conversion and h turn it into degrees per
            // step, the unit of dYaw.
            float expected = engine::handling::yawRate(*rig.vc, v, wheel) * engine::kRadToDeg * h;
            worstRate = std::max(worstRate, std::fabs(dYaw - expected) / h);
        }
        EXPECT_LT(worstSlip, 0.005f) << "m/s sideways";
        EXPECT_LT(worstRate, 0.05f) << "degrees per second off the bicycle's yaw rate";
        // A right turn raises the yaw when driving forward and lowers it in reverse. For the
        // "reversing right" case the sign is 1 * -1 = -1, so the yaw must fall by more than 30
        // degrees.
        float sign = (c.steer > 0 ? 1.0f : -1.0f) * (c.reverse ? -1.0f : 1.0f);
        EXPECT_GT(turnedBy * sign, 30.0f) << "turned the right way";
    }
}

TEST(VehicleSteering, RearAxleTracesACircleOfRadiusWheelBaseOverTanDelta) {
    // Steady circle: a speed held by the top of first gear, full lock.
    Rig rig([](VehicleController& vc, engine::Rigidbody&) { vc.semiAutomaticGearbox = false; });
    rig.input().setKey(Key::W, true);
    rig.input().setKey(Key::D, true);
    // Speed and wheel must both have settled before the radius is computed, since one value is
    // then held against the next four seconds.
    rig.run(8);
    float v = rig.vc->speed();
    // The full-lock angle depends on speed, so it is taken at the speed held now. It comes in
    // degrees and std::tan needs radians.
    float delta = engine::handling::steerAngle(*rig.vc, v) * engine::kDegToRad;
    // For example, a wheelbase of 6 m at 30 degrees gives 6 / 0.577, a radius of about 10.4 m.
    float radius = rig.vc->wheelBase / std::tan(delta);
    // The centre lies on the rear axle's line, to the right (the side the bus turns to).
    Vec3 fwd = rig.forward();
    // The centre is fixed once from the current pose. Any later drift in speed, angle or slip
    // would show as a changing distance from it.
    Vec3 centre = rig.rearAxle() + Vec3{fwd.z, 0, -fwd.x} * radius;
    for (int f = 0; f < 60 * 4; ++f) {
        rig.eng.frame(kDt);
        Vec3 r = rig.rearAxle() - centre;
        r.y = 0;
        // Asserts instead of expecting, so a bus that leaves the circle is reported once and not
        // for each remaining frame.
        ASSERT_NEAR(r.length(), radius, 0.002f * radius) << "frame " << f;
    }
}

TEST(VehicleSteering, ASidewaysShoveDiesAwayAtTheGripRate) {
    // After half a second, a grip of 2 leaves 3 * e^-1, about 1.10 m/s, and a grip of 8 leaves 3 *
    // e^-4, about 0.05 m/s.
    for (float grip : {2.0f, 8.0f}) {
        SCOPED_TRACE(grip);
        Rig rig([&](VehicleController& vc, engine::Rigidbody&) { vc.lateralGrip = grip; });
        rig.eng.runFor(0.1f, engine::Time::kFixedDeltaTime);
        rig.rb->setVelocity({3, 0, 0});  // the bus faces +Z: straight sideways
        for (int i = 0; i < 25; ++i) rig.eng.frame(engine::Time::kFixedDeltaTime);
        // 25 steps, each keeping exp(-grip × dt) of the sideways speed.
        EXPECT_NEAR(rig.rb->velocity().x, 3 * std::exp(-grip * 0.5f), 1e-3f);
        EXPECT_NEAR(rig.rb->velocity().z, 0.0f, 1e-4f);
        EXPECT_EQ(rig.rb->yaw(), 0.0f);
    }
}

TEST(VehicleSteering, APitchedOrRolledBusIsSetUpright) {
    Rig rig;
    // The heading of 40 degrees is there to show that only pitch and roll are cleared and the yaw
    // survives.
    rig.bus->transform().setEulerAngles({10, 40, -5});
    rig.eng.frame(engine::Time::kFixedDeltaTime);
    Vec3 e = rig.bus->transform().eulerAngles();
    // An Euler angle may be reported as 360 where 0 is meant. Comparing through deltaAngle treats
    // the two as equal.
    EXPECT_NEAR(engine::deltaAngle(0, e.x), 0.0f, 1e-3f);
    EXPECT_NEAR(engine::deltaAngle(0, e.z), 0.0f, 1e-3f);
    EXPECT_NEAR(engine::deltaAngle(40, e.y), 0.0f, 1e-3f);
}

TEST(VehicleSteering, NoTurningWhileStanding) {
    Rig rig;
    rig.input().setKey(Key::D, true);
    rig.run(2);
    // Exactly 1, because the last step of the wheel is cut to land on the input and not run past
    // it.
    EXPECT_EQ(rig.vc->steering(), 1.0f) << "the wheel turns";
    EXPECT_EQ(rig.rb->yaw(), 0.0f);
    EXPECT_EQ(rig.rb->position(), (Vec3{0, 0, 0}));
}

TEST(VehicleSteering, TheWheelFollowsTheInputAtTheSteeringRate) {
    Rig rig;
    rig.input().setKey(Key::D, true);
    // 50 steps to the second; each moves the wheel by steerRate × 0.02 at most.
    float step = rig.vc->steerRate * engine::Time::kFixedDeltaTime;
    float last = 0;
    int steps = 0;
    // The cap of 500 steps ends the loop if the wheel does not reach full lock; the step count
    // checked below then fails.
    while (rig.vc->steering() < 1.0f && steps < 500) {
        rig.eng.frame(engine::Time::kFixedDeltaTime);
        float s = rig.vc->steering();
        // Each step is a full one except the last, which covers only what remains up to 1.
        EXPECT_NEAR(s - last, std::min(step, 1.0f - last), 1e-5f);
        last = s;
        ++steps;
    }
    // The small subtraction keeps a quotient that rounding left just above a whole number from
    // gaining a step. With a step of 0.05 the quotient 20.00001 still gives 20.
    EXPECT_EQ(steps, int(std::ceil(1.0f / step - 1e-4f)));
    rig.input().setKey(Key::D, false);
    rig.eng.frame(engine::Time::kFixedDeltaTime);
    EXPECT_NEAR(rig.vc->steering(), 1.0f - step, 1e-5f) << "and does not snap back either";
}

// ---------------------------------------------------------------- input

TEST(VehicleInput, EachInputPathGivesTheSameControls) {
    struct Case {
        const char* name;
        int mode;
        std::function<void(engine::Input&)> set;
        engine::DriverControls want;
    };
    // Builds the expected controls. The handbrake defaults to off, so only the Space case has to
    // name it.
    auto dc = [](float throttle, float brake, float steer, bool handbrake = false) {
        engine::DriverControls c;
        c.throttle = throttle;
        c.brake = brake;
        c.steer = steer;
        c.handbrake = handbrake;
        return c;
    };
    const Case cases[] = {
        {"W D", 2,
         [](engine::Input& in) {
             in.setKey(Key::W, true);
             in.setKey(Key::D, true);
         },
         dc(1, 0, 1)},
        {"Up Left", 0,
         [](engine::Input& in) {
             in.setKey(Key::Up, true);
             in.setKey(Key::Left, true);
         },
         dc(1, 0, -1)},
        {"S A Space", 1,
         [](engine::Input& in) {
             in.setKey(Key::S, true);
             in.setKey(Key::A, true);
             in.setKey(Key::Space, true);
         },
         dc(0, 1, -1, true)},
        {"Down Right", 2,
         [](engine::Input& in) {
             in.setKey(Key::Down, true);
             in.setKey(Key::Right, true);
         },
         dc(0, 1, 1)},
        {"left and right cancel", 2,
         [](engine::Input& in) {
             // Opposite keys add up to zero instead of the later one winning.
             in.setKey(Key::A, true);
             in.setKey(Key::D, true);
         },
         dc(0, 0, 0)},
        {"axes", 1,
         [](engine::Input& in) {
             // One signed axis feeds both pedals: 0.5 here is half throttle, and -0.75 in the next
             // case becomes a brake of 0.75.
             in.setAxis("Vertical", 0.5f);
             in.setAxis("Horizontal", -0.25f);
         },
         dc(0.5f, 0, -0.25f)},
        {"axes braking", 0, [](engine::Input& in) { in.setAxis("Vertical", -0.75f); }, dc(0, 0.75f, 0)},
        {"axes beyond range", 2,
         [](engine::Input& in) {
             // Values outside the range are clamped: 3 counts as full throttle and -2 as full
             // left.
             in.setAxis("Vertical", 3);
             in.setAxis("Horizontal", -2);
         },
         dc(1, 0, -1)},
        {"pedals", 0,
         [](engine::Input& in) {
             in.setAxis("PedalGas", 0.6f);
             in.setAxis("SteerRight", 0.4f);
         },
         dc(0.6f, 0, 0.4f)},
        {"brake pedal, left", 0,
         [](engine::Input& in) {
             in.setAxis("PedalBrake", 1);
             in.setAxis("SteerLeft", 1);
         },
         dc(0, 1, -1)},
        {"tilt", 1, [](engine::Input& in) { in.setAxis("Tilt", -0.3f); }, dc(0, 0, -0.3f)},
        {"wheel", 2, [](engine::Input& in) { in.setAxis("SteeringWheel", 0.7f); }, dc(0, 0, 0.7f)},
        // The strongest steering request wins, so a resting stick does not water down a key.
        {"key beats a weak axis", 2,
         [](engine::Input& in) {
             in.setKey(Key::D, true);
             in.setAxis("Horizontal", -0.2f);
         },
         dc(0, 0, 1)},
        {"wheel beats a weak stick", 2,
         [](engine::Input& in) {
             in.setAxis("SteeringWheel", -0.9f);
             in.setAxis("Horizontal", 0.5f);
         },
         dc(0, 0, -0.9f)},
        // Each mode's own steering only counts in that mode; the on-screen pedals count in all of them.
        {"wheel outside its mode", 0, [](engine::Input& in) { in.setAxis("SteeringWheel", 1); }, dc(0, 0, 0)},
        {"tilt outside its mode", 2, [](engine::Input& in) { in.setAxis("Tilt", 1); }, dc(0, 0, 0)},
        {"steer pads outside their mode", 2,
         [](engine::Input& in) {
             // Both pedals come through at full strength: gas and brake do not cancel each other
             // the way opposite steering does.
             in.setAxis("PedalGas", 1);
             in.setAxis("PedalBrake", 1);
             in.setAxis("SteerRight", 1);
         },
         dc(1, 1, 0)},
        {"pedals in tilt mode", 1, [](engine::Input& in) { in.setAxis("PedalGas", 1); }, dc(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the rig, so the mode is in place when the bus is built and is put back
        // only after the rig is gone.
        ModeScope mode(c.mode);
        Rig rig;
        c.set(rig.input());
        rig.eng.frame(engine::Time::kFixedDeltaTime);
        // These are the driver's requests, which arrive in full within one step. steering() is the
        // wheel itself and would still be on its way at steerRate.
        const engine::DriverControls& got = rig.vc->controls();
        EXPECT_FLOAT_EQ(got.throttle, c.want.throttle);
        EXPECT_FLOAT_EQ(got.brake, c.want.brake);
        EXPECT_FLOAT_EQ(got.steer, c.want.steer);
        EXPECT_EQ(got.handbrake, c.want.handbrake);
    }
}

// A drive of a few seconds: away with a right turn, a left turn, braking into reverse, rest.
struct Command {
    bool gas = false, brake = false;
    int steer = 0;
};
// Takes seconds from the start. The upper bounds are exclusive, so at exactly t = 3 the left turn
// has begun, and from 8 seconds on nothing is pressed.
Command commandAt(float t) {
    if (t < 3) return {true, false, 1};
    if (t < 4.5f) return {true, false, -1};
    if (t < 8) return {false, true, 0};
    return {};
}

struct Trace {
    std::vector<Vec3> positions;
    std::vector<float> yaws;
};

// Builds a fresh rig for each drive, so nothing carries over between runs and two traces can
// differ only through their input path.
Trace drive(int mode, const std::function<void(engine::Input&, const Command&)>& apply) {
    ModeScope scope(mode);
    Rig rig;
    // Input keeps its state until it is changed, so apply has to write releases as well: keys to
    // false and axes to 0. One that set only active inputs would leave the gas on after 4.5
    // seconds.
    rig.input().setScript([&](engine::Input& in, float t) { apply(in, commandAt(t)); });
    Trace trace;
    // Nine seconds: the eight of commands plus one of rest.
    for (int f = 0; f < 60 * 9; ++f) {
        rig.eng.frame(kDt);
        trace.positions.push_back(rig.rb->position());
        trace.yaws.push_back(rig.rb->yaw());
    }
    return trace;
}

// Compares the raw bytes and not values within a tolerance. Even a last-bit difference counts, and
// so does 0 against -0.
bool bitwiseEqual(const Trace& a, const Trace& b) {
    // The lengths must match before memcmp reads both buffers by the size of the first. Checking
    // positions is enough, as drive adds one position and one yaw per frame.
    if (a.positions.size() != b.positions.size()) return false;
    return std::memcmp(a.positions.data(), b.positions.data(), a.positions.size() * sizeof(Vec3)) == 0 &&
           std::memcmp(a.yaws.data(), b.yaws.data(), a.yaws.size() * sizeof(float)) == 0;
}

TEST(VehicleInput, TheSameDriveThroughEveryPathGivesTheSameMotion) {
    Trace keys = drive(2, [](engine::Input& in, const Command& c) {
        in.setKey(Key::W, c.gas);
        in.setKey(Key::S, c.brake);
        in.setKey(Key::D, c.steer > 0);
        in.setKey(Key::A, c.steer < 0);
    });
    // The reference drive does what it should, or the comparison proves little.
    ASSERT_FALSE(keys.positions.empty());
    Vec3 end = keys.positions.back();
    end.y = 0;
    // At least 10 m away and, below, turned by 20 degrees. Two buses that never moved would also
    // compare equal.
    EXPECT_GT(end.length(), 10.0f);
    EXPECT_GT(std::fabs(engine::deltaAngle(0, keys.yaws.back())), 20.0f);

    struct Case {
        const char* name;
        int mode;
        std::function<void(engine::Input&, const Command&)> apply;
    };
    const Case cases[] = {
        {"arrow keys", 0,
         [](engine::Input& in, const Command& c) {
             in.setKey(Key::Up, c.gas);
             in.setKey(Key::Down, c.brake);
             in.setKey(Key::Right, c.steer > 0);
             in.setKey(Key::Left, c.steer < 0);
         }},
        {"axes", 1,
         [](engine::Input& in, const Command& c) {
             // The script never presses both pedals at once, so the difference is 1, -1 or 0 and
             // loses nothing.
             in.setAxis("Vertical", float(c.gas) - float(c.brake));
             in.setAxis("Horizontal", float(c.steer));
         }},
        {"mode 0 pedals and buttons", 0,
         [](engine::Input& in, const Command& c) {
             in.setAxis("PedalGas", c.gas ? 1.0f : 0.0f);
             in.setAxis("PedalBrake", c.brake ? 1.0f : 0.0f);
             in.setAxis("SteerRight", c.steer > 0 ? 1.0f : 0.0f);
             in.setAxis("SteerLeft", c.steer < 0 ? 1.0f : 0.0f);
         }},
        {"mode 1 tilt", 1,
         [](engine::Input& in, const Command& c) {
             // Tilt replaces only the steering here; the pedals still come through the ordinary
             // axis.
             in.setAxis("Vertical", float(c.gas) - float(c.brake));
             in.setAxis("Tilt", float(c.steer));
         }},
        {"mode 2 wheel", 2,
         [](engine::Input& in, const Command& c) {
             in.setKey(Key::Up, c.gas);
             in.setKey(Key::Down, c.brake);
             in.setAxis("SteeringWheel", float(c.steer));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(bitwiseEqual(drive(c.mode, c.apply), keys));
    }
}

TEST(VehicleInput, TheSameInputsTwiceGiveBitwiseTheSameDrive) {
    auto wobbly = [](engine::Input& in, const Command& c) {
        // Uses partial values, unlike the drives above, which are all on or off, so scaled inputs
        // are checked for repeatability too.
        in.setAxis("Vertical", c.gas ? 0.8f : (c.brake ? -0.6f : 0.0f));
        in.setAxis("Horizontal", 0.37f * float(c.steer));
    };
    Trace a = drive(1, wobbly);
    Trace b = drive(1, wobbly);
    EXPECT_TRUE(bitwiseEqual(a, b));
}

// ---------------------------------------------------------------- collisions

TEST(VehicleCollision, AWallIsReportedToTheListenersFirstAndStopsTheBus) {
    Rig rig;
    // The listener is added after the controller, yet it must still hear of the collision before
    // the controller counts it.
    auto* listener = rig.bus->addComponent<VehicleTestListener>();
    // Centred at z = 30 and 1 m thick, so the face towards the bus is at 29.5.
    GameObject* wall = addBox(rig.eng, "wall", {0, 1.5f, 30}, {20, 3, 1}, 0);
    rig.input().setKey(Key::W, true);
    rig.run(10);

    ASSERT_FALSE(listener->countsSeen.empty());
    EXPECT_EQ(listener->countsSeen.front(), 0) << "told before the controller counted the collision";
    EXPECT_EQ(listener->others.front(), wall);
    // One call for each counted collision, so none is missed or told twice. The loop below adds
    // that call i saw exactly i collisions counted before it.
    EXPECT_EQ(int(listener->countsSeen.size()), rig.vc->collisionCount());
    for (size_t i = 0; i < listener->countsSeen.size(); ++i) EXPECT_EQ(listener->countsSeen[i], int(i));

    // Still on the throttle, but held by the wall: the front stays at the wall's face.
    EXPECT_LT(std::fabs(rig.vc->speed()), 0.3f);
    // Adding the 4.5 m from root to front gives the bumper. It may press 0.1 m into the face or
    // stand 0.3 m short of it, so the root must lie between 24.7 and 25.1.
    EXPECT_LT(rig.rb->position().z + 4.5f, 29.5f + 0.1f);
    EXPECT_GT(rig.rb->position().z + 4.5f, 29.5f - 0.3f);
}

TEST(VehicleCollision, TheBusPushesALightPropAhead) {
    Rig rig;
    // A height of 1 centred at 0.5 puts it in the path of the bus body, which spans 0 to 3. It
    // starts at z = 12 and has to be carried past 20.
    GameObject* cone = addBox(rig.eng, "cone", {0, 0.5f, 12}, {0.8f, 1, 0.8f}, 20);
    rig.input().setKey(Key::W, true);
    rig.run(6);
    auto* coneBody = cone->getComponent<engine::Rigidbody>();
    EXPECT_GT(coneBody->position().z, 20.0f);
    EXPECT_GT(rig.vc->speed(), 5.0f) << "a 20 kg cone hardly slows a bus";
    EXPECT_GE(rig.vc->collisionCount(), 1);
}

// ---------------------------------------------------------------- follow camera

struct CameraRig : Rig {
    GameObject* cam = nullptr;
    engine::FollowCamera* follow = nullptr;
    CameraRig() {
        cam = eng.createObject("camera");
        // Starts far from the resting place, so a camera that did not move could not pass.
        cam->transform().setPosition({30, 20, -40});
        follow = cam->addComponent<engine::FollowCamera>();
        follow->target = vc;
    }
    // The camera's resting place: distance back along the heading and height straight up. It reads
    // the transform and not the Rigidbody, so it also holds right after a test moves the bus by
    // hand.
    Vec3 wanted() const {
        Vec3 f = bus->transform().forward();
        return bus->transform().position() - f * follow->distance + Vec3{0, follow->height, 0};
    }
    void expectBehind(float tol) {
        Vec3 d = cam->transform().position() - wanted();
        EXPECT_LT(d.length(), tol);
        Vec3 look =
            (bus->transform().position() + Vec3{0, follow->lookHeight, 0} - cam->transform().position())
                .normalized();
        // The cosine of the angle between the view and the line to the aim point, lookHeight above
        // the bus. The bound of 0.9999 allows about 0.8 degrees.
        float facing = cam->transform().forward().dot(look);
        EXPECT_GT(facing, 0.9999f) << "looks at the bus";
    }
};

TEST(VehicleFollowCamera, EndsBehindAndAboveTheBus) {
    CameraRig rig;
    rig.input().setKey(Key::W, true);
    rig.input().setKey(Key::D, true);
    rig.run(4);
    // Moving, it trails: not yet where it would rest, but no farther than the way it has come.
    Vec3 gap = rig.cam->transform().position() - rig.wanted();
    // A camera fixed rigidly to the bus would have no gap, so this shows that the smoothing is at
    // work.
    EXPECT_GT(gap.length(), 0.05f);
    // Has to come before Space is pressed, as it releases that key too.
    rig.releaseAll();
    rig.input().setKey(Key::Space, true);
    rig.run(6);
    rig.expectBehind(0.01f);
}

TEST(VehicleFollowCamera, SnapPlacesItAtOnceAndNoTargetStaysStill) {
    CameraRig rig;
    rig.bus->transform().setPosition({5, 0, 7});
    rig.bus->transform().setEulerAngles({0, 90, 0});
    // No frame has run since the bus was moved, so snap alone must place and aim the camera.
    rig.follow->snap();
    rig.expectBehind(1e-4f);

    rig.follow->target = nullptr;
    Vec3 before = rig.cam->transform().position();
    rig.input().setKey(Key::W, true);
    rig.run(2);
    // With no target, neither the frames just run nor a snap may move the camera, even though the
    // bus is driving off.
    rig.follow->snap();
    EXPECT_EQ(rig.cam->transform().position(), before);
}

TEST(VehicleFollowCamera, SmoothsWithUnscaledTimeSoItSettlesWhilePaused) {
    CameraRig rig;
    // Puts the camera at rest first, so the whole gap measured below comes from moving the bus.
    rig.follow->snap();
    // Stops scaled time. A camera smoothing with scaled time would stay where it is and fail both
    // checks.
    rig.eng.time().setTimeScale(0);
    rig.bus->transform().setPosition({0, 0, 20});
    // After one frame it has come the share 1 - exp(-sharpness × dt) of the way.
    Vec3 start = rig.cam->transform().position();
    Vec3 goal = rig.wanted();
    rig.eng.frame(0.1f);
    // The share depends on the frame's length. With a sharpness of 5, for example, a frame of 0.1
    // s would cover 1 - e^-0.5, about 39 percent of the way.
    float share = 1.0f - std::exp(-rig.follow->followSharpness * 0.1f);
    Vec3 d = rig.cam->transform().position() - (start + (goal - start) * share);
    EXPECT_LT(d.length(), 1e-3f);
    rig.eng.runFor(5, 0.1f);
    rig.expectBehind(0.01f);
}

// ---------------------------------------------------------------- engine sound

TEST(VehicleEngineSound, TheHumRisesWithSpeedWhileTheEngineRunsAndStopsWithIt) {
    engine::NullAudioBackend backend;  // outlives the rig's engine
    Rig rig(slowBus);
    rig.eng.addSystem(&backend);
    // Added before the hum, so picking the first audio source instead of the one whose clip is
    // "engine" would start the horn.
    auto* horn = rig.bus->addComponent<engine::AudioSource>();
    horn->clip = "horn";
    auto* hum = rig.bus->addComponent<engine::AudioSource>();
    hum->clip = "engine";
    hum->loop = true;
    // Rig started the engine before these sources existed, so the flag is on while nothing plays.
    // Killing it here resets the state for the checks that follow.
    rig.vc->KillEngine();
    EXPECT_TRUE(backend.calls.empty()) << "a hum that is not playing has nothing to stop";

    rig.vc->StartEngine();
    ASSERT_TRUE(hum->isPlaying());
    rig.vc->StartEngine();
    // The count covers the whole test so far: the single call comes from the first start, and the
    // second adds none.
    EXPECT_EQ(backend.calls.size(), 1u) << "an engine already humming is not started over";

    rig.input().setKey(Key::W, true);
    std::vector<float> pitches, expected;
    for (int f = 0; f < 60 * 30; ++f) {
        rig.eng.frame(kDt);
        pitches.push_back(hum->pitch);
        // Idle is 1 and top speed is 2: at 25 km/h with a top of 50 the pitch is 1.5. The absolute
        // value keeps it from falling below idle in reverse.
        expected.push_back(1.0f + std::fabs(rig.vc->speedKmh()) / rig.vc->maxSpeed);
    }
    for (size_t i = 0; i < pitches.size(); i += 60) EXPECT_FLOAT_EQ(pitches[i], expected[i]) << "frame " << i;
    // Each frame is compared with the one before, so a drop in pitch at a gear change would fail.
    for (size_t i = 1; i < pitches.size(); ++i) ASSERT_GE(pitches[i], pitches[i - 1]) << "frame " << i;
    EXPECT_LT(pitches[0], 1.05f);
    EXPECT_GT(pitches.back(), 1.95f) << "near top speed the hum is near twice idle";
    EXPECT_LE(pitches.back(), 2.0f);

    // The backend heard the rise, and only for the engine's source.
    float lastHeard = 0;
    int heard = 0;
    for (const auto& c : backend.calls) {
        if (c.op != "pitch") continue;
        EXPECT_EQ(c.source, hum);
        EXPECT_GE(c.pitch, lastHeard);
        lastHeard = c.pitch;
        ++heard;
    }
    // Guards against the loop above passing because the backend heard no pitch changes at all.
    EXPECT_GT(heard, 100);
    // The last value passed on must be the source's current one, so no late change was held back.
    EXPECT_EQ(lastHeard, hum->pitch);

    rig.vc->KillEngine();
    EXPECT_FALSE(hum->isPlaying());
    EXPECT_EQ(backend.calls.back().op, "stop");
    EXPECT_EQ(backend.calls.back().source, hum);
    // Counted after the stop, so a further call of any kind during the next second fails, whether
    // for pitch or for play.
    size_t callsAtStop = backend.calls.size();
    rig.run(1.0f);
    EXPECT_EQ(backend.calls.size(), callsAtStop) << "a dead engine's hum no longer follows the speed";
    EXPECT_FALSE(horn->isPlaying());
}

// The hum is looked up once and then kept: a hum that goes, or that is given another clip, hands over
// to the next source that plays "engine".
TEST(VehicleEngineSound, TheHumThatGoesOrChangesClipHandsOverToTheNextEngineSound) {
    engine::NullAudioBackend backend;  // outlives the rig's engine
    Rig rig(slowBus);
    rig.eng.addSystem(&backend);
    auto* first = rig.bus->addComponent<engine::AudioSource>();
    first->clip = "engine";
    auto* second = rig.bus->addComponent<engine::AudioSource>();
    second->clip = "engine";
    auto* third = rig.bus->addComponent<engine::AudioSource>();
    third->clip = "engine";
    rig.vc->StartEngine();
    rig.input().setKey(Key::W, true);
    rig.run(1.0f);
    EXPECT_GT(first->pitch, 1.0f);
    // Exact equality holds because the source still has the pitch it was created with.
    EXPECT_EQ(second->pitch, 1.0f) << "only the first engine sound follows the speed";

    // The controller was following this source, so it must notice the loss and search again rather
    // than keep using it.
    rig.eng.destroy(first);
    rig.run(1.0f);
    EXPECT_GT(second->pitch, 1.0f) << "the next engine sound takes over once the first is destroyed";
    // Kept because the pitch stays where it was when the clip changes. It does not return to 1, so
    // the later check needs this value.
    float secondAtChange = second->pitch;

    second->clip = "horn";
    rig.run(1.0f);
    EXPECT_EQ(second->pitch, secondAtChange) << "a source that plays another clip is no hum";
    EXPECT_GT(third->pitch, 1.0f);
}

// ---------------------------------------------------------------- stats and registration

TEST(VehicleStats, FollowTheTuning) {
    struct Case {
        const char* change;
        std::function<void(VehicleController&)> apply;
        int top, accel, handling;  // expected sign of the change in each stat
    };
    const Case cases[] = {
        {"faster", [](VehicleController& v) { v.maxSpeed = 80; }, 1, 0, 0},
        {"stronger engine", [](VehicleController& v) { v.maxEngineForce *= 1.5f; }, 0, 1, 0},
        {"heavier", [](VehicleController& v) { v.mass *= 1.5f; }, 0, -1, 0},
        {"more rolling resistance", [](VehicleController& v) { v.rollingResistance = 1.0f; }, 0, -1, 0},
        {"more lock", [](VehicleController& v) { v.maxSteerAngle = 40; }, 0, 0, 1},
        {"more steer at speed", [](VehicleController& v) { v.highSpeedSteerAngle = 15; }, 0, 0, 1},
        {"longer", [](VehicleController& v) { v.wheelBase = 7; }, 0, 0, -1},
        {"less grip", [](VehicleController& v) { v.lateralGrip = 4; }, 0, 0, -1},
    };
    // Reduces a difference to -1, 0 or 1 and treats anything within 1e-6 as no change, so rounding
    // does not count as an effect.
    auto sign = [](float d) { return d > 1e-6f ? 1 : (d < -1e-6f ? -1 : 0); };
    // Not attached to any object: the stats come from the tuning values alone, so neither an
    // engine nor physics is needed.
    VehicleController base;
    engine::VehicleStats b = engine::statsOf(base);
    EXPECT_EQ(b.topSpeedKmh, base.maxSpeed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // A new controller for each case, so the changes do not add up and each is compared with
        // the defaults.
        VehicleController v;
        c.apply(v);
        engine::VehicleStats s = engine::statsOf(v);
        EXPECT_EQ(sign(s.topSpeedKmh - b.topSpeedKmh), c.top);
        EXPECT_EQ(sign(s.acceleration - b.acceleration), c.accel);
        EXPECT_EQ(sign(s.handling - b.handling), c.handling);
        for (float x : {s.acceleration, s.handling}) {
            EXPECT_GE(x, 0.0f);
            EXPECT_LE(x, 1.0f);
        }
    }
    VehicleController stuck;
    // The engine gives half the force that rolling resistance takes, so the bus can never gain
    // speed and the time to reach it has no finite value. The rating must come out as 0.
    stuck.maxEngineForce = stuck.mass * stuck.rollingResistance * 0.5f;
    EXPECT_EQ(engine::statsOf(stuck).acceleration, 0.0f) << "a bus that cannot reach its speed";
}

TEST(VehicleStats, TheAccelerationModelMatchesTheDrive) {
    for (auto tune : {slowBus, fastBus}) {
        Rig rig(tune);
        // Comes to 40 km/h for the slow bus and 72 km/h for the fast one.
        float target = 0.8f * rig.vc->maxSpeed * kKmh;
        float predicted = engine::handling::timeToSpeed(*rig.vc, target);
        rig.input().setKey(Key::W, true);
        float measured = rig.runUntil(60, [&] { return rig.vc->speed() >= target; });
        ASSERT_GT(measured, 0);
        // Three percent for the model, plus a fixed 0.05 s because the measured time is only known
        // to the nearest frame.
        EXPECT_NEAR(measured, predicted, 0.03f * predicted + 0.05f);
    }
}

class NoReferences : public engine::LoadContext {
public:
    GameObject* findObject(const std::string&) override { return nullptr; }
    void defer(std::function<std::string()>) override {}
};

TEST(VehicleRegistration, FieldsReachTheirOwnMembers) {
    const engine::TypeInfo& type = VehicleController::staticType();
    struct Case {
        const char* name;
        // Reads the C++ member directly and not through the field's own getter, so a field bound
        // to the wrong member shows up.
        std::function<float(const VehicleController&)> read;
    };
    const Case floats[] = {
        {"mass", [](auto& v) { return v.mass; }},
        {"maxEngineForce", [](auto& v) { return v.maxEngineForce; }},
        {"maxSpeed", [](auto& v) { return v.maxSpeed; }},
        {"reverseMaxSpeed", [](auto& v) { return v.reverseMaxSpeed; }},
        {"brakeForce", [](auto& v) { return v.brakeForce; }},
        {"maxSteerAngle", [](auto& v) { return v.maxSteerAngle; }},
        {"highSpeedSteerAngle", [](auto& v) { return v.highSpeedSteerAngle; }},
        {"wheelBase", [](auto& v) { return v.wheelBase; }},
        {"rearAxleOffset", [](auto& v) { return v.rearAxleOffset; }},
        {"lateralGrip", [](auto& v) { return v.lateralGrip; }},
        {"rollingResistance", [](auto& v) { return v.rollingResistance; }},
        {"steerRate", [](auto& v) { return v.steerRate; }},
        {"gears", [](auto& v) { return float(v.gears); }},
        {"semiAutomaticGearbox", [](auto& v) { return v.semiAutomaticGearbox ? 1.0f : 0.0f; }},
        {"canControl", [](auto& v) { return v.canControl ? 1.0f : 0.0f; }},
    };
    NoReferences ctx;
    for (const Case& c : floats) {
        SCOPED_TRACE(c.name);
        const engine::FieldInfo* f = type.field(c.name);
        ASSERT_NE(f, nullptr);
        // A fresh controller for each field, so a value written by an earlier case cannot pass for
        // this one's.
        VehicleController v;
        bool isBool = f->typeName == "bool";
        float before = c.read(v);
        // Picks a value by the field's type. A flag is set to the opposite of its default, since
        // writing the same value would prove nothing. The fraction 123.5 has an exact float form,
        // so the equality check below is sound.
        engine::Json value = isBool                 ? engine::Json(before == 0)
                             : f->typeName == "int" ? engine::Json(7)
                                                    : engine::Json(123.5);
        // set returns an error text, and an empty one means success.
        ASSERT_EQ(f->set(v, value, ctx), "");
        EXPECT_EQ(c.read(v), isBool ? (before == 0 ? 1.0f : 0.0f) : (f->typeName == "int" ? 7.0f : 123.5f));
    }

    VehicleController v;
    // Calls the method by its registered name with no arguments, which shows that the name leads
    // to the right function.
    type.method("StartEngine")->call(v, {});
    EXPECT_TRUE(v.engineRunning);
    type.method("KillEngine")->call(v, {});
    EXPECT_FALSE(v.engineRunning);

    const engine::TypeInfo& cam = engine::FollowCamera::staticType();
    ASSERT_NE(cam.field("target"), nullptr);
    EXPECT_EQ(cam.field("target")->typeName, "component reference");
    for (const char* name : {"distance", "height", "lookHeight", "followSharpness"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(cam.field(name), nullptr);
        engine::FollowCamera fc;
        // Also exact as a float, so the value read back can be compared without a tolerance.
        ASSERT_EQ(cam.field(name)->set(fc, 42.25, ctx), "");
        EXPECT_EQ(cam.field(name)->get(fc), engine::Json(42.25f));
    }
}

}  // namespace
