/*
 * Drives the physics module through a headless engine and checks what game code would see: where
 * bodies end up, which contact callbacks arrive and in which frame, and how many physics bodies
 * the world holds. The usual test builds a Lab, places objects through its helpers, runs steps(),
 * then reads the Rigidbody, the Transform or the journal. ContactLog behaviours write each
 * callback they hear into that Lab's journal, and heard() filters it, so listen() has to come
 * before the steps whose contacts matter. Scenario tables give each case a Lab of its own, so no
 * state carries over. Expected positions are worked out from the fixed step and the box sizes.
 */
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/core/register.h"
#include "platform/core/scene_loader.h"
#include "platform/physics/plane.h"
#include "temp_path.h"

namespace engine {
namespace {

constexpr float kDt = Time::kFixedDeltaTime;

// One contact callback as a behaviour heard it.
struct Heard {
    std::string who;    // the object whose behaviour heard it
    std::string kind;   // enter, stay, exit, collision
    std::string other;  // the other collider's object
    // The engine's frame count when the callback ran. A Lab runs one fixed step per frame, so
    // consecutive steps have consecutive numbers and tests can tell which step a contact was
    // reported in.
    uint64_t frame;
    // Copied at the time of the callback, because the other object may move on or be destroyed
    // before the test reads the entry.
    Vec3 otherPosition;
    Collision hit;  // collisions only; its pointers are good while the objects live
};

// Turns each contact hook into one Heard entry. The journal pointer must be set before the first
// contact, since note() writes through it without a check; Lab::listen() does so right after
// adding the component.
class ContactLog : public Behaviour {
    ENGINE_COMPONENT(ContactLog)
public:
    std::vector<Heard>* journal = nullptr;
    // Trigger hooks carry no impact data, so the three of them pass an empty Collision and leave
    // hit without content.
    void onTriggerEnter(Collider& c) override { note("enter", c, {}); }
    void onTriggerStay(Collider& c) override { note("stay", c, {}); }
    void onTriggerExit(Collider& c) override { note("exit", c, {}); }
    // The other side is taken from the Collision itself, and the whole struct is copied into the
    // entry so that tests can check its pointers, point and relative velocity later.
    void onCollisionEnter(const Collision& c) override { note("collision", *c.collider, c); }

private:
    // Records the name of the object this component sits on, not of the collider that was touched.
    // A log on a Rigidbody's object therefore writes that object's name even when a child's box
    // made the contact.
    void note(const char* kind, Collider& other, const Collision& hit) {
        // Both names are stored as strings, so an entry stays readable after its objects have been
        // destroyed.
        journal->push_back(Heard{gameObject().name, kind, other.gameObject().name,
                                 engine().time().frameCount(), other.transform().position(), hit});
    }
};
ENGINE_REGISTER(ContactLog, "PhysicsTestContactLog", "") {}

// A headless engine with physics, one fixed step per frame.
struct Lab {
    // Declared before the engine on purpose of order: members are destroyed last to first, so the
    // journal outlives the behaviours that point to it.
    std::vector<Heard> journal;
    Engine eng{EngineConfig{"/tmp/nonexistent-assets", 1}};
    // Holds on to the engine it was built with, so it must be declared after eng; it is then also
    // destroyed before it.
    PhysicsWorld world{eng};

    void steps(int n) {
        for (int i = 0; i < n; ++i) eng.frame(kDt);
    }
    // Position and yaw are local. With a parent they are relative to it: a child at {0, 0, 3}
    // under a parent at the origin with yaw 90 stands at world {3, 0, 0}.
    GameObject* object(const std::string& name, Vec3 pos = {}, float yaw = 0, GameObject* parent = nullptr) {
        GameObject* g = eng.createObject(name, parent);
        g->transform().setLocalPosition(pos);
        g->transform().setLocalEulerAngles({0, yaw, 0});
        return g;
    }
    // Adds the collider first and sizes it afterwards, so every box made here also goes through
    // the setters. It is returned so that a caller can go on to set its centre.
    BoxCollider* box(GameObject* g, Vec3 size, bool trigger = false) {
        auto* c = g->addComponent<BoxCollider>();
        c->setSize(size);
        c->setTrigger(trigger);
        return c;
    }
    // A collider with no Rigidbody on its object or above it: this is what makes it a static
    // obstacle in these tests.
    GameObject* wall(const std::string& name, Vec3 pos, Vec3 size, float yaw = 0) {
        GameObject* g = object(name, pos, yaw);
        box(g, size);
        return g;
    }
    GameObject* zone(const std::string& name, Vec3 pos, Vec3 size) {
        GameObject* g = object(name, pos);
        box(g, size, true);
        return g;
    }
    // The drag, mass and freeze settings keep their defaults here. Tests change them on the
    // returned Rigidbody, which means after the component has been added.
    Rigidbody* mover(const std::string& name, Vec3 pos, Vec3 size, Vec3 velocity, float yaw = 0) {
        GameObject* g = object(name, pos, yaw);
        box(g, size);
        auto* rb = g->addComponent<Rigidbody>();
        rb->setVelocity(velocity);
        return rb;
    }
    // Points the new log at this Lab's journal. The component is returned so that a test can
    // disable it and check that it still hears.
    ContactLog* listen(GameObject* g) {
        auto* l = g->addComponent<ContactLog>();
        l->journal = &journal;
        return l;
    }
    // Returns copies in the order the callbacks came. An empty other matches any object, so
    // heard("Zone", "stay") counts the stays with every collider together.
    std::vector<Heard> heard(const std::string& who, const std::string& kind,
                             const std::string& other = "") const {
        std::vector<Heard> out;
        for (auto& h : journal)
            if (h.who == who && h.kind == kind && (other.empty() || h.other == other)) out.push_back(h);
        return out;
    }
};

void expectNear(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// ---------------------------------------------------------------- the plane and its handedness

TEST(PhysicsPlane, YawAndBox2DAngleTurnTheSameWay) {
    // The four right angles catch swapped axes or a wrong sign; 30 and 333 are off the axes, where
    // sine and cosine both count.
    for (float yaw : {0.0f, 30.0f, 90.0f, 180.0f, 270.0f, 333.0f}) {
        SCOPED_TRACE(yaw);
        b2Rot rot(plane::angleOfYaw(yaw));
        // The body's local axes, turned by its angle, are the object's forward and right at that yaw.
        Quat q = Quat::fromEuler({0, yaw, 0});
        // Box2D's plane has x for world X and y for world Z, so local (0, 1) is the object's
        // forward. At yaw 90 the angle is -pi/2, which turns (0, 1) into (1, 0), just as the
        // quaternion turns +Z into +X.
        b2Vec2 forward = b2Mul(rot, b2Vec2(0, 1));
        b2Vec2 right = b2Mul(rot, b2Vec2(1, 0));
        Vec3 f = q.rotate({0, 0, 1}), r = q.rotate({1, 0, 0});
        EXPECT_NEAR(forward.x, f.x, 1e-5f);
        EXPECT_NEAR(forward.y, f.z, 1e-5f);
        EXPECT_NEAR(right.x, r.x, 1e-5f);
        EXPECT_NEAR(right.y, r.z, 1e-5f);
        // The way back must land in the same 0 to 360 range that went in: 333 has to return as
        // 333, not as -27.
        EXPECT_NEAR(plane::yawOfAngle(plane::angleOfYaw(yaw)), yaw, 1e-3f);
    }
    // Pins the sign: yaw grows clockwise seen from above while the Box2D angle grows the other
    // way, so 90 degrees becomes minus a quarter turn.
    EXPECT_NEAR(plane::angleOfYaw(90), -b2_pi / 2, 1e-6f);
    // Turning by a positive yaw rate for a while adds that much yaw.
    float angle = plane::angleOfYaw(10) + plane::angularVelocityOf(45) * 2.0f;
    // 10 degrees plus 45 degrees per second for 2 seconds gives 100. This holds only if angle and
    // angular velocity are negated alike.
    EXPECT_NEAR(plane::yawOfAngle(angle), 100.0f, 1e-3f);
    // The result is the second angle shifted by whole turns to lie closest to the first: 0.2
    // beside 4 pi + 0.1 becomes 4 pi + 0.2. Without the shift, a body that has wound up two turns
    // would seem to jump back by them.
    EXPECT_NEAR(plane::nearestAngle(4 * b2_pi + 0.1f, 0.2f), 4 * b2_pi + 0.2f, 1e-5f);
}

// ---------------------------------------------------------------- motion

TEST(PhysicsMotion, VelocityMovesTheExpectedDistance) {
    struct Case {
        Vec3 velocity;
        float drag;
    };
    // Two cases without drag, where the path is a plain sum, and two with it, so that both the
    // straight motion and the damping formula are covered.
    for (const Case& c :
         {Case{{5, 0, 0}, 0}, Case{{3, 0, -2}, 0}, Case{{0, 0, 8}, 0.5f}, Case{{-4, 0, 4}, 3}}) {
        SCOPED_TRACE(testing::Message()
                     << "velocity " << c.velocity.x << "," << c.velocity.z << " drag " << c.drag);
        Lab lab;
        Rigidbody* rb = lab.mover("Body", {1, 0.75f, 2}, {1, 1, 1}, c.velocity);
        rb->drag = c.drag;  // set after the body exists, as code does
        const int n = 50;
        lab.steps(n);
        // Box2D's damping: v <- v / (1 + h c) before each move of h v.
        float vx = c.velocity.x, vz = c.velocity.z, x = 1, z = 2;
        // Replays the integration step by step instead of using a closed formula, because the
        // order matters: the speed is damped first and the reduced speed then moves the body. With
        // drag 0.5 the factor is 1 / 1.01 per step, so 8 falls to about 4.86 after 50 steps.
        for (int i = 0; i < n; ++i) {
            vx *= 1.0f / (1.0f + kDt * c.drag);
            vz *= 1.0f / (1.0f + kDt * c.drag);
            x += kDt * vx;
            z += kDt * vz;
        }
        // Height stays at 0.75 because the simulation runs in the X-Z plane. The body and the
        // transform are checked separately, since the step has to copy the one to the other.
        expectNear(rb->position(), {x, 0.75f, z}, 1e-4f);
        expectNear(rb->transform().position(), {x, 0.75f, z}, 1e-4f);
        expectNear(rb->velocity(), {vx, 0, vz}, 1e-4f);
    }
}

// With time scale 0 the frames go by but no simulated time does. The velocities must survive the
// pause, and the paused time must not be made up for afterwards.
TEST(PhysicsMotion, TimeScaleZeroStandsTheWorldStill) {
    Lab lab;
    Rigidbody* rb = lab.mover("Body", {0, 0, 0}, {1, 1, 1}, {5, 0, 0});
    rb->setAngularVelocity({0, 90, 0});
    lab.eng.time().setTimeScale(0);
    lab.steps(30);
    // Compared exactly: a body that has not been stepped must not pick up even a rounding error
    // from being copied back and forth.
    EXPECT_EQ(rb->transform().position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(rb->yaw(), 0.0f);
    EXPECT_FLOAT_EQ(rb->velocity().x, 5);
    lab.eng.time().setTimeScale(1);
    lab.steps(10);
    // Only the 10 steps after the pause count, giving 1.0. Had the 30 paused frames been saved up,
    // the body would stand at 4.0.
    EXPECT_NEAR(rb->transform().position().x, 10 * kDt * 5, 1e-4f);
}

TEST(PhysicsMotion, RelativeForcePushesAlongTheBodysOwnAxes) {
    // The same push is tried at several headings and along both local axes, so a mix-up of local
    // and world axes, or of forward and right, shows in at least one case.
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f, 30.0f}) {
        for (bool sideways : {false, true}) {
            SCOPED_TRACE(testing::Message() << "yaw " << yaw << (sideways ? " right" : " forward"));
            Lab lab;
            Rigidbody* rb = lab.mover("Bus", {0, 0, 0}, {1, 1, 2}, {}, yaw);
            // The push follows the body's heading, so the heading is held still; the path is then
            // a straight line along the starting axis.
            rb->freezeRotationY = true;
            for (int i = 0; i < 20; ++i) {
                // Forces are applied again before each step, as a behaviour would do it, instead
                // of once for the whole run.
                rb->addRelativeForce(sideways ? Vec3{10, 0, 0} : Vec3{0, 0, 10});
                lab.steps(1);
            }
            Vec3 axis = Quat::fromEuler({0, yaw, 0}).rotate(sideways ? Vec3{1, 0, 0} : Vec3{0, 0, 1});
            Vec3 moved = rb->position();
            // Makes sure the body moved far enough for its direction to mean something before the
            // vector is normalized.
            EXPECT_GT(moved.length(), 0.5f);
            expectNear(moved.normalized(), axis, 1e-3f);
        }
    }
}

TEST(PhysicsMotion, EveryWayOfTurningIsClockwiseFromAbove) {
    // Positive yaw rates turn +Z towards +X; each call must agree with that.
    struct Case {
        const char* name;
        std::function<void(Rigidbody&)> push;
    };
    // Each push is chosen to give a positive turn. For the two off-centre ones the turn about Y is
    // z * Fx: ahead of the centre 1 * 5 = 5, behind it -1 * -5 = 5, so both must turn the body the
    // same way as the plain torque.
    const Case cases[] = {
        {"angular velocity",
         [](Rigidbody& rb) {
             rb.setAngularVelocity({0, 90, 0});
         }},
        {"torque", [](Rigidbody& rb) { rb.addTorque(5, ForceMode::Impulse); }},
        // Pushing the nose (+Z) towards +X.
        {"force ahead of the centre",
         [](Rigidbody& rb) {
             rb.addForceAtPosition({5, 0, 0}, {0, 0, 1}, ForceMode::Impulse);
         }},
        {"force behind the centre",
         [](Rigidbody& rb) {
             rb.addForceAtPosition({-5, 0, 0}, {0, 0, -1}, ForceMode::Impulse);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        Rigidbody* rb = lab.mover("Body", {0, 0, 0}, {1, 1, 2}, {});
        // Without angular drag the rate set by the push stays constant, so the yaw after the steps
        // depends on the push alone.
        rb->angularDrag = 0;
        c.push(*rb);
        // Checked before any step has run: an impulse or a set velocity has to show in the rate at
        // once.
        EXPECT_GT(rb->angularVelocity().y, 0);
        // A point ahead of a body turning clockwise moves towards +X.
        EXPECT_GT(rb->pointVelocity({0, 0, 1}).x - rb->velocity().x, 0);
        lab.steps(5);
        float yaw = rb->yaw();
        // The range allows for the differing strengths of the pushes while still fixing the sign:
        // a turn the wrong way would read just below 360 and fail the upper limit. For the 90
        // degrees per second case, 5 steps give 9 degrees.
        EXPECT_GT(yaw, 0.5f);
        EXPECT_LT(yaw, 90.0f);
        EXPECT_NEAR(rb->transform().eulerAngles().y, yaw, 1e-3f);
    }
    // The rate is in degrees per second.
    Lab lab;
    Rigidbody* rb = lab.mover("Body", {0, 0, 0}, {1, 1, 1}, {});
    rb->angularDrag = 0;
    rb->setAngularVelocity({0, 90, 0});
    lab.steps(50);
    // 50 steps of 0.02 s at 90 degrees per second make one quarter turn, after which forward
    // points along +X.
    EXPECT_NEAR(rb->yaw(), 90.0f, 0.01f);
    EXPECT_NEAR(rb->transform().forward().x, 1.0f, 1e-3f);
}

TEST(PhysicsMotion, ForceModesScaleByMassAndStep) {
    // A 2 kg body whose box has an area of 6: its mass comes from the Rigidbody, not from the shape.
    const float mass = 2, push = 4;
    struct Case {
        ForceMode mode;
        float velocityAfterOneStep;
    };
    // With push 4, mass 2 and a step of 0.02 s the speeds are 0.04, 0.08, 2 and 4. All four
    // differ, so a mode that forgets the mass or the step cannot pass as another one.
    const Case cases[] = {
        {ForceMode::Force, push / mass * kDt},
        {ForceMode::Acceleration, push * kDt},
        {ForceMode::Impulse, push / mass},
        {ForceMode::VelocityChange, push},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Lab lab;
        Rigidbody* rb = lab.mover("Body", {0, 0, 0}, {2, 1, 3}, {});
        // Set after mover() has added the Rigidbody, and just before the force, so the new mass
        // already has to count in the very next call.
        rb->mass = mass;
        rb->addForce({push, 0, 0}, c.mode);
        lab.steps(1);
        EXPECT_NEAR(rb->velocity().x, c.velocityAfterOneStep, 1e-5f);
        EXPECT_NEAR(rb->velocity().z, 0, 1e-6f);
    }
}

// Between steps, code may move an object through its transform, through a parent or through the
// Rigidbody. One step later, body and transform must agree on the new place whichever way was
// used.
TEST(PhysicsMotion, CodeThatMovesTheObjectMovesItsBody) {
    struct Case {
        const char* name;
        std::function<void(Lab&, Rigidbody&)> move;
        Vec3 position;
        float yaw;
    };
    const Case cases[] = {
        {"position",
         [](Lab&, Rigidbody& rb) {
             rb.transform().setPosition({7, 0, -3});
         },
         {7, 0, -3},
         0},
        {"rotation",
         [](Lab&, Rigidbody& rb) {
             rb.transform().setEulerAngles({0, 90, 0});
         },
         {0, 0, 0},
         90},
        {"parent",
         [](Lab& lab, Rigidbody&) {
             lab.eng.find("Carrier")->transform().setPosition({0, 0, 4});
         },
         {0, 0, 4},
         0},
        {"movePosition",
         [](Lab&, Rigidbody& rb) {
             // The height of 5 is ignored and the expected y stays 0: movePosition works in the
             // plane only.
             rb.movePosition({-2, 5, 2});
         },
         {-2, 0, 2},
         0},
        {"moveRotation", [](Lab&, Rigidbody& rb) { rb.moveRotation(-90); }, {0, 0, 0}, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        GameObject* carrier = lab.object("Carrier");
        // The body hangs under the carrier in every case, so the other ways of moving are also
        // tried on an object with a parent.
        GameObject* g = lab.object("Body", {}, 0, carrier);
        lab.box(g, {1, 1, 1});
        auto* rb = g->addComponent<Rigidbody>();
        // Lets the body exist and be stepped first, so that what follows is a change to a standing
        // body and not its first placement.
        lab.steps(2);
        c.move(lab, *rb);
        lab.steps(1);
        expectNear(rb->position(), c.position, 1e-4f);
        expectNear(rb->transform().position(), c.position, 1e-4f);
        // Yaw is read in the range 0 to 360, which is why moveRotation(-90) is expected back as
        // 270.
        EXPECT_NEAR(rb->yaw(), c.yaw, 1e-3f);
        EXPECT_NEAR(rb->transform().eulerAngles().y, c.yaw, 1e-3f);
    }
}

TEST(PhysicsMotion, PhysicsKeepsHeightPitchAndRoll) {
    Lab lab;
    GameObject* g = lab.object("Body", {0, 2.5f, 0});
    // Pitch and roll are set to uneven values so that a write-back that rebuilt the rotation from
    // yaw alone would lose them visibly.
    g->transform().setEulerAngles({10, 0, 5});
    lab.box(g, {1, 1, 1});
    auto* rb = g->addComponent<Rigidbody>();
    rb->angularDrag = 0;
    rb->setVelocity({1, 0, 0});
    rb->setAngularVelocity({0, 30, 0});
    lab.steps(25);
    Vec3 e = g->transform().eulerAngles();
    EXPECT_NEAR(g->transform().position().y, 2.5f, 1e-5f);
    EXPECT_NEAR(e.x, 10, 1e-3f);
    EXPECT_NEAR(e.z, 5, 1e-3f);
    // 25 steps are half a second, so 30 degrees per second add 15 degrees of yaw while the other
    // two angles stay as they were.
    EXPECT_NEAR(e.y, 15, 0.01f);
}

TEST(PhysicsMotion, FreezesHoldWhatTheyName) {
    struct Case {
        const char* name;
        bool rotationY, positionX, positionZ;
    };
    const Case cases[] = {
        {"none", false, false, false},
        {"rotation Y", true, false, false},
        {"position X", false, true, false},
        {"position Z", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        Rigidbody* rb = lab.mover("Body", {0, 0, 0}, {1, 1, 1}, {});
        rb->freezeRotationY = c.rotationY;
        rb->freezePositionX = c.positionX;
        rb->freezePositionZ = c.positionZ;
        // The force meets the body 0.5 ahead of its centre, giving a turn of 0.5 * 30 = 15 about
        // Y, clockwise. One push thus works on X, Z and yaw together, and each case shows that a
        // freeze stops its own axis and leaves the others free.
        for (int i = 0; i < 10; ++i) {
            // Off the centre, so that it also turns the body.
            rb->addForceAtPosition({30, 0, 40}, rb->position() + Vec3{0, 0, 0.5f});
            lab.steps(1);
        }
        Vec3 p = rb->transform().position();
        // A frozen axis is compared exactly with 0, because a freeze must hold the value and not
        // merely slow its change.
        if (c.positionX)
            EXPECT_EQ(p.x, 0.0f);
        else
            EXPECT_GT(p.x, 0.1f);
        if (c.positionZ)
            EXPECT_EQ(p.z, 0.0f);
        else
            EXPECT_GT(p.z, 0.1f);
        if (c.rotationY)
            EXPECT_EQ(rb->yaw(), 0.0f);
        else
            EXPECT_GT(rb->yaw(), 1.0f);
    }
}

// A kinematic body goes where code puts it, whatever stands in the way; a dynamic body in its path
// has to give way.
TEST(PhysicsMotion, KinematicBodyPushesPropsAndIsNotPushed) {
    Lab lab;
    GameObject* plow = lab.object("Plow");
    lab.box(plow, {1, 1, 2});
    auto* rb = plow->addComponent<Rigidbody>();
    rb->isKinematic = true;
    Rigidbody* cone = lab.mover("Cone", {2, 0, 0}, {0.5f, 1, 0.5f}, {});
    cone->drag = 1;
    for (int i = 1; i <= 50; ++i) {
        // The target moves on 0.1 each step, so after 50 steps the plow must be at exactly 5.0 if
        // the cone had no effect on it.
        rb->movePosition({0.1f * float(i), 0, 0});
        lab.steps(1);
    }
    EXPECT_NEAR(rb->position().x, 5.0f, 1e-3f);
    EXPECT_NEAR(rb->position().z, 0.0f, 1e-6f);
    EXPECT_EQ(rb->yaw(), 0.0f);
    // Plow and cone touch when their centres are 0.5 + 0.25 = 0.75 apart. The limit of 0.7 leaves
    // a little room for the overlap a solver allows.
    EXPECT_GT(cone->position().x, rb->position().x + 0.7f);
}

// The same inputs must give the same result to the last bit. The scene has many bodies touching at
// once, where a dependence on something like memory addresses or unset values would soon show.
TEST(PhysicsMotion, SameScenarioGivesTheSameBits) {
    // Builds a new engine and world on each call, so the second run can only match if nothing of
    // the first one influences it.
    auto run = [] {
        Lab lab;
        for (int i = 0; i < 10; ++i)
            lab.wall("Kerb" + std::to_string(i), {float(i) * 3 - 10, 0, 6}, {2, 1, 1}, 15.0f * i);
        std::vector<Rigidbody*> props;
        for (int i = 0; i < 20; ++i) {
            Rigidbody* p = lab.mover("Cone" + std::to_string(i), {float(i % 5) - 2, 0, 3 + float(i / 5)},
                                     {0.5f, 1, 0.5f}, {});
            p->mass = 3;
            p->drag = 0.5f;
            props.push_back(p);
        }
        Rigidbody* bus = lab.mover("Bus", {0, 0, -5}, {2.5f, 3, 6}, {0, 0, 6});
        bus->mass = 1500;
        for (int i = 0; i < 150; ++i) {
            bus->addRelativeForce({0, 0, 4000});
            // Turns one way for 60 steps and the other way for 90, so that the bus swerves through
            // the props instead of passing in a straight line.
            bus->addTorque(i < 60 ? 900.0f : -900.0f);
            lab.steps(1);
        }
        std::vector<float> out;
        // Three floats per prop in the order x, z, yaw, with the bus last. The count of moved
        // cones further down relies on this layout.
        for (Rigidbody* p : props) out.insert(out.end(), {p->position().x, p->position().z, p->yaw()});
        out.insert(out.end(), {bus->position().x, bus->position().z, bus->yaw()});
        return out;
    };
    std::vector<float> a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    // Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 would count as
    // different here.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // The scenario must be one where things happen: the bus scatters cones.
    int moved = 0;
    // Index i * 3 + 2 is the yaw of cone i. The cones start at yaw 0, so a reading above 1 degree
    // means that something has hit the cone.
    for (int i = 0; i < 20; ++i) moved += std::fabs(a[size_t(i) * 3 + 2]) > 1.0f;
    EXPECT_GT(moved, 3);
}

// ---------------------------------------------------------------- colliders

TEST(PhysicsColliders, BoundsOfBoxesTurnedOffsetAndScaled) {
    // The half extents 1 and 2 each add their length times cos 45 to a side, so the reach is (1 +
    // 2) / sqrt(2), about 2.12.
    const float s = 3.0f / std::sqrt(2.0f);  // half extent of a 2 x 4 box turned 45 degrees
    struct Case {
        const char* name;
        float yaw;
        Vec3 scale, center;
        Vec3 min, max;
    };
    // The object stands at {10, 0.5, 5} with a 2 x 1 x 4 box. Unturned, that spans x 9 to 11 and z
    // 3 to 7; a quarter turn swaps the two widths. The offset case moves the centre to z 4, giving
    // 3 to 5. Scaling by {2, 3, 1} makes the half extents 2, 1.5 and 2, so y runs from -1 to 2.
    const Case cases[] = {
        {"plain", 0, {1, 1, 1}, {}, {9, 0, 3}, {11, 1, 7}},
        {"yaw 90", 90, {1, 1, 1}, {}, {8, 0, 4}, {12, 1, 6}},
        {"yaw 45", 45, {1, 1, 1}, {}, {10 - s, 0, 5 - s}, {10 + s, 1, 5 + s}},
        // Local +X faces world -Z at yaw 90.
        {"offset, yaw 90", 90, {1, 1, 1}, {1, 0, 0}, {8, 0, 3}, {12, 1, 5}},
        {"scaled", 0, {2, 3, 1}, {}, {8, -1, 3}, {12, 2, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        GameObject* g = lab.object("Box", {10, 0.5f, 5}, c.yaw);
        g->transform().setLocalScale(c.scale);
        BoxCollider* box = lab.box(g, {2, 1, 4});
        box->setCenter(c.center);
        // Read without a single step having run: bounds must follow from the transform and the box
        // settings alone.
        Bounds b = box->bounds();
        expectNear(b.min, c.min, 1e-4f);
        expectNear(b.max, c.max, 1e-4f);
        expectNear(b.center(), (c.min + c.max) * 0.5f, 1e-4f);
        expectNear(b.size(), c.max - c.min, 1e-4f);
        EXPECT_TRUE(b.contains(b.center()));
        // The upper corner itself counts as inside; only a point beyond it does not.
        EXPECT_TRUE(b.contains(b.max));
        EXPECT_FALSE(b.contains(b.max + Vec3{0.01f, 0, 0}));
    }
}

TEST(PhysicsColliders, FootprintFollowsTheColliderSolid) {
    // A body running along +X in a lane meets the obstacle only where the obstacle's footprint is.
    struct Case {
        const char* name;
        Vec3 rotation, center, size;
        float lane;
        bool blocked;
    };
    // The body covers 0.5 to either side of its lane. Turned by 90 degrees, the offset box lies at
    // z -3, so lane -3 meets it and lane +3 does not. The post is 6 tall: standing it covers z
    // -0.5 to 0.5 and misses lane 2, laid down it covers z -3 to 3 and blocks it.
    const Case cases[] = {
        {"plain box, its lane", {}, {}, {1, 1, 1}, 0, true},
        {"plain box, beside it", {}, {}, {1, 1, 1}, 2, false},
        // At yaw 90 the local +X offset lies towards world -Z.
        {"offset turned, lane -3", {0, 90, 0}, {3, 0, 0}, {1, 1, 1}, -3, true},
        {"offset turned, lane +3", {0, 90, 0}, {3, 0, 0}, {1, 1, 1}, 3, false},
        // A tall post laid down along Z covers lanes it would not cover standing.
        {"standing post", {}, {}, {1, 6, 1}, 2, false},
        {"post laid along Z", {90, 0, 0}, {}, {1, 6, 1}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        GameObject* g = lab.object("Obstacle", {5, 0, 0});
        g->transform().setEulerAngles(c.rotation);
        lab.box(g, c.size)->setCenter(c.center);
        Rigidbody* rb = lab.mover("Body", {0, 0, c.lane}, {1, 1, 1}, {5, 0, 0});
        // Keeps a glancing hit from turning the body and letting it slide round the obstacle.
        rb->freezeRotationY = true;
        lab.steps(50);
        // A blocked body stops near 4.0, where its front meets the face at 4.5. A free one covers
        // exactly 5 units per second for one second, so any brush with the obstacle would show as
        // a shorter way.
        if (c.blocked)
            EXPECT_LT(rb->position().x, 4.5f);
        else
            EXPECT_NEAR(rb->position().x, 5.0f, 1e-3f);
    }
}

// The body drives in lane 2 and covers z 1.5 to 2.5, while the wall covers z -2 to 2, so it blocks
// by 0.5 only. That makes the narrowed wall (-0.1 to 0.1) and the shifted one (3 to 7) both clear
// the lane.
TEST(PhysicsColliders, ChangesToAWallTakeEffect) {
    struct Case {
        const char* name;
        std::function<void(BoxCollider&)> change;
        bool blocked;
    };
    const Case cases[] = {
        {"unchanged", [](BoxCollider&) {}, true},
        {"made a trigger", [](BoxCollider& c) { c.setTrigger(true); }, false},
        {"centre moved aside",
         [](BoxCollider& c) {
             c.setCenter({0, 0, 5});
         },
         false},
        {"narrowed",
         [](BoxCollider& c) {
             c.setSize({1, 1, 0.2f});
         },
         false},
        {"disabled", [](BoxCollider& c) { c.setEnabled(false); }, false},
        {"object moved away",
         [](BoxCollider& c) {
             c.transform().setPosition({5, 0, 40});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        GameObject* w = lab.wall("Wall", {5, 0, 0}, {1, 1, 4});
        Rigidbody* rb = lab.mover("Body", {0, 0, 2}, {1, 1, 1}, {});
        rb->freezeRotationY = true;
        // The wall has to stand through some steps first, so that the change reaches a shape that
        // is already in the simulation.
        lab.steps(2);
        c.change(*w->getComponent<BoxCollider>());
        rb->setVelocity({5, 0, 0});
        lab.steps(50);
        if (c.blocked)
            EXPECT_LT(rb->position().x, 4.5f);
        else
            EXPECT_NEAR(rb->position().x, 5.0f, 1e-3f);
    }
}

// ---------------------------------------------------------------- triggers

TEST(PhysicsTriggers, EnterOnceStayEachStepExitOnce) {
    // The bus needs 12 units of travel, from -5 to 7, to pass wholly through a zone that reaches
    // from -1 to 1; 120 steps of 0.1 give just that.
    Lab lab;
    GameObject* zone = lab.zone("Zone", {0, 0, 0}, {2, 1, 2});
    lab.listen(zone)->setEnabled(false);  // disabled behaviours hear contacts too
    Rigidbody* bus = lab.mover("Bus", {-5, 0, 0}, {1, 1, 1}, {5, 0, 0});
    lab.listen(&bus->gameObject());
    lab.steps(120);
    ASSERT_GT(bus->position().x, 5.0f);
    for (auto [who, other] : {std::pair{"Zone", "Bus"}, std::pair{"Bus", "Zone"}}) {
        SCOPED_TRACE(who);
        auto enters = lab.heard(who, "enter"), exits = lab.heard(who, "exit"), stays = lab.heard(who, "stay");
        ASSERT_EQ(enters.size(), 1u);
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_EQ(enters[0].other, other);
        EXPECT_EQ(exits[0].other, other);
        uint64_t in = enters[0].frame, out = exits[0].frame;
        ASSERT_GT(out, in + 1);
        // The stays fill the frames strictly between the two events. With an enter in frame 36 and
        // an exit in frame 66 there must be 29 of them, none in either end frame and none missing
        // or doubled.
        ASSERT_EQ(stays.size(), out - in - 1);
        for (size_t i = 0; i < stays.size(); ++i) EXPECT_EQ(stays[i].frame, in + 1 + i);
    }
    // Reported in the step where the boxes begin and stop overlapping (half widths 1 + 0.5; the bus
    // moves 0.1 per step).
    EXPECT_NEAR(lab.heard("Zone", "enter")[0].otherPosition.x, -1.5f, 0.1f);
    EXPECT_NEAR(lab.heard("Zone", "exit")[0].otherPosition.x, 1.5f, 0.1f);
}

// Stays are counted per pair of colliders. Two boxes of one body inside a zone are two contacts
// for the zone, even though a single body carries them.
TEST(PhysicsTriggers, OneStayPerOtherColliderPerStep) {
    Lab lab;
    GameObject* zone = lab.zone("Zone", {0, 0, 0}, {6, 1, 6});
    lab.listen(zone);
    GameObject* bus = lab.object("Bus", {0, 0, 0});
    bus->addComponent<Rigidbody>();
    lab.listen(bus);
    for (auto [name, z] : {std::pair{"Front", 1.0f}, std::pair{"Rear", -1.0f}}) {
        GameObject* part = lab.object(name, {0, 0, z}, 0, bus);
        lab.box(part, {1, 1, 1});
        lab.listen(part);
    }
    lab.steps(6);
    // Both boxes start inside the zone and so enter together. The check from first + 1 onwards
    // relies on this: each pair must report a stay in every later frame.
    ASSERT_EQ(lab.heard("Zone", "enter").size(), 2u);
    uint64_t first = lab.heard("Zone", "enter")[0].frame;
    for (uint64_t f = first + 1; f <= lab.eng.time().frameCount(); ++f) {
        SCOPED_TRACE(f);
        // Counts the stays one object heard about another in frame f only, so a missing one in one
        // step cannot be hidden by an extra one in the next.
        auto count = [&](const std::string& who, const std::string& other) {
            int n = 0;
            for (auto& h : lab.heard(who, "stay", other)) n += h.frame == f;
            return n;
        };
        EXPECT_EQ(count("Zone", "Front"), 1);
        EXPECT_EQ(count("Zone", "Rear"), 1);
        EXPECT_EQ(count("Front", "Zone"), 1);
        EXPECT_EQ(count("Rear", "Zone"), 1);
        // The bus's object hears for each of its colliders.
        EXPECT_EQ(count("Bus", "Zone"), 2);
    }
}

// However two colliders come to overlap, each side must hear one enter, then stays, and no exit
// while they remain together. The list covers changes of place, parent, size, enabled state and
// body type.
TEST(PhysicsTriggers, EachWayOfComingTogetherEntersOnce) {
    struct Case {
        const char* name;
        std::function<void(Lab&)> setup;  // a "Zone" trigger and a "Body" that are apart
        std::function<void(Lab&)> act;    // brings them together
    };
    const Case cases[] = {
        {"body drives in",
         [](Lab& lab) {
             lab.zone("Zone", {0, 0, 0}, {2, 1, 2});
             lab.mover("Body", {-2.5f, 0, 0}, {1, 1, 1}, {});
         },
         [](Lab& lab) {
             // The gap between the boxes is 1 and the body moves 0.2 per step, so they meet after
             // about 5 of the 10 steps. The rest is enough for the 3 stays asked for, and the body
             // ends at -0.5, still inside.
             lab.eng.find("Body")->getComponent<Rigidbody>()->setVelocity({10, 0, 0});
         }},
        {"zone teleported onto a body at rest",
         [](Lab& lab) {
             lab.zone("Zone", {20, 0, 0}, {2, 1, 2});
             lab.mover("Body", {0, 0, 0}, {1, 1, 1}, {});
         },
         [](Lab& lab) {
             // The body is at rest and the zone has no Rigidbody, so nothing but the new position
             // can make the world notice the overlap.
             lab.eng.find("Zone")->transform().setPosition({0, 0, 0});
         }},
        {"zone carried onto a body at rest by the object it hangs under",
         [](Lab& lab) {
             GameObject* holder = lab.eng.createObject("Holder");
             holder->transform().setPosition({20, 0, 0});
             // The zone is placed first and hung under the holder afterwards, and the parent
             // change must keep its world place. Holder and zone both stand at 20, so moving the
             // holder to 0 brings the zone exactly onto the body.
             lab.zone("Zone", {20, 0, 0}, {2, 1, 2})->setParent(holder);
             lab.mover("Body", {0, 0, 0}, {1, 1, 1}, {});
         },
         [](Lab& lab) {
             lab.eng.find("Holder")->transform().setPosition({0, 0, 0});
         }},
        {"zone carried onto a body at rest by an object two levels up",
         [](Lab& lab) {
             // Here the object that moves is not the zone's direct parent, so a check of the zone
             // and its parent alone would miss the change.
             GameObject* top = lab.eng.createObject("Top");
             GameObject* middle = lab.eng.createObject("Middle", top);
             top->transform().setPosition({20, 0, 0});
             lab.zone("Zone", {20, 0, 0}, {2, 1, 2})->setParent(middle);
             lab.mover("Body", {0, 0, 0}, {1, 1, 1}, {});
         },
         [](Lab& lab) {
             lab.eng.find("Top")->transform().setPosition({0, 0, 0});
         }},
        {"zone handed to another holder, the old one destroyed, then carried onto a body",
         [](Lab& lab) {
             GameObject* first = lab.eng.createObject("First");
             first->transform().setPosition({20, 0, 0});
             GameObject* second = lab.eng.createObject("Second");
             second->transform().setPosition({20, 0, 0});
             lab.zone("Zone", {20, 0, 0}, {2, 1, 2})->setParent(first);
             lab.mover("Body", {0, 0, 0}, {1, 1, 1}, {});
         },
         [](Lab& lab) {
             GameObject* first = lab.eng.find("First");
             // The zone must change hands before the first holder is destroyed, or it would go
             // with it. The two steps let the destruction take effect while zone and body are
             // still apart, so the enter can only come from moving the second holder.
             lab.eng.find("Zone")->setParent(lab.eng.find("Second"));
             lab.eng.destroy(first);
             lab.steps(2);
             lab.eng.find("Second")->transform().setPosition({0, 0, 0});
         }},
        {"zone enabled around a body",
         [](Lab& lab) {
             lab.zone("Zone", {0, 0, 0}, {2, 1, 2})->getComponent<BoxCollider>()->setEnabled(false);
             lab.mover("Body", {0, 0, 0}, {1, 1, 1}, {});
         },
         [](Lab& lab) { lab.eng.find("Zone")->getComponent<BoxCollider>()->setEnabled(true); }},
        {"zone grows over a body",
         [](Lab& lab) {
             lab.zone("Zone", {3, 0, 0}, {1, 1, 1});
             lab.mover("Body", {0, 0, 0}, {1, 1, 1}, {});
         },
         [](Lab& lab) {
             // Before, the zone covers x 2.5 to 3.5; with size 8 it covers -1 to 7 and so takes in
             // the body, which has not moved.
             lab.eng.find("Zone")->getComponent<BoxCollider>()->setSize({8, 1, 8});
         }},
        {"kinematic body moved in",
         [](Lab& lab) {
             lab.zone("Zone", {0, 0, 0}, {2, 1, 2});
             lab.mover("Body", {-3, 0, 0}, {1, 1, 1}, {})->isKinematic = true;
         },
         [](Lab& lab) {
             lab.eng.find("Body")->getComponent<Rigidbody>()->movePosition({0, 0, 0});
         }},
        {"kinematic trigger over a static box",
         [](Lab& lab) {
             GameObject* z = lab.zone("Zone", {-2.5f, 0, 0}, {2, 1, 2});
             // Box2D makes contacts only where at least one of the two bodies is dynamic. A
             // kinematic trigger over a static box has none, yet the overlap has to be reported;
             // the next case asks the same of two kinematic bodies.
             z->addComponent<Rigidbody>()->isKinematic = true;
             lab.wall("Body", {0, 0, 0}, {1, 1, 1});
         },
         [](Lab& lab) {
             lab.eng.find("Zone")->getComponent<Rigidbody>()->setVelocity({10, 0, 0});
         }},
        {"kinematic body into a kinematic trigger",
         [](Lab& lab) {
             lab.zone("Zone", {0, 0, 0}, {2, 1, 2})->addComponent<Rigidbody>()->isKinematic = true;
             lab.mover("Body", {0, 0, 5}, {1, 1, 1}, {})->isKinematic = true;
         },
         [](Lab& lab) {
             lab.eng.find("Body")->transform().setPosition({0, 0, 0.5f});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        c.setup(lab);
        lab.listen(lab.eng.find("Zone"));
        lab.listen(lab.eng.find("Body"));
        lab.steps(5);
        // Proves that the pair really starts apart, so that the single enter counted below comes
        // from act().
        ASSERT_TRUE(lab.journal.empty());
        c.act(lab);
        lab.steps(10);
        for (auto [who, other] : {std::pair{"Zone", "Body"}, std::pair{"Body", "Zone"}}) {
            SCOPED_TRACE(who);
            EXPECT_EQ(lab.heard(who, "enter", other).size(), 1u);
            EXPECT_GE(lab.heard(who, "stay", other).size(), 3u);
            EXPECT_TRUE(lab.heard(who, "exit").empty());
        }
    }
}

// A contact can also end without anything moving apart. Whoever remains must still hear one exit,
// or it would go on believing that something is inside.
TEST(PhysicsTriggers, ColliderThatGoesAwayWhileInsideExits) {
    struct Case {
        const char* name;
        std::function<void(Lab&, Rigidbody&)> act;
        bool departingSideHears;  // an object being destroyed hears nothing more
    };
    const Case cases[] = {
        {"collider disabled",
         [](Lab&, Rigidbody& rb) { rb.gameObject().getComponent<BoxCollider>()->setEnabled(false); }, true},
        {"object deactivated", [](Lab&, Rigidbody& rb) { rb.gameObject().setActive(false); }, true},
        {"object destroyed", [](Lab& lab, Rigidbody& rb) { lab.eng.destroy(&rb.gameObject()); }, false},
        // Its collider stands alone then: static against the static zone, nothing overlaps.
        {"rigidbody disabled", [](Lab&, Rigidbody& rb) { rb.setEnabled(false); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        lab.listen(lab.zone("Zone", {0, 0, 0}, {4, 1, 4}));
        Rigidbody* rb = lab.mover("Bus", {0, 0, 0}, {1, 1, 1}, {});
        lab.listen(&rb->gameObject());
        lab.steps(3);
        ASSERT_EQ(lab.heard("Zone", "enter").size(), 1u);
        c.act(lab, *rb);
        lab.steps(3);
        auto exits = lab.heard("Zone", "exit", "Bus");
        ASSERT_EQ(exits.size(), 1u);
        // The change is made between frames, so an exit delivered at once can carry the same frame
        // number as the last stay. Later stays are what must not occur.
        for (auto& s : lab.heard("Zone", "stay")) EXPECT_LE(s.frame, exits[0].frame);
        EXPECT_EQ(lab.heard("Bus", "exit", "Zone").size(), c.departingSideHears ? 1u : 0u);
    }
}

// Switches another object's collider off when something enters its own trigger.
class SwitchOffOnEnter : public Behaviour {
    ENGINE_COMPONENT(SwitchOffOnEnter)
public:
    // May be null, in which case the hook does nothing.
    BoxCollider* target = nullptr;
    void onTriggerEnter(Collider&) override {
        // Ends the contacts of another object while the delivery of this one is still under way,
        // which is the nested case the test below needs.
        if (target) target->setEnabled(false);
    }
};
ENGINE_REGISTER(SwitchOffOnEnter, "PhysicsTestSwitchOffOnEnter", "") {}

// A hook that makes other contacts due at once (the exits of a collider it switches off) has those
// delivered inside it; the components after it still hear their own callback.
TEST(PhysicsTriggers, CallbacksDeliveredFromInsideACallbackLeaveTheOuterOneWhole) {
    Lab lab;
    GameObject* zone = lab.zone("Zone", {0, 0, 0}, {2, 1, 2});
    auto* switcher = zone->addComponent<SwitchOffOnEnter>();
    lab.listen(zone);  // after the switch: hears the enter once the inner exits are done
    // Far and Other overlap from the start, well away from the bus, so there is a live contact for
    // the switch to end.
    lab.listen(lab.zone("Far", {20, 0, 0}, {4, 1, 4}));
    Rigidbody* other = lab.mover("Other", {20, 0, 0}, {1, 1, 1}, {});
    lab.listen(&other->gameObject());
    switcher->target = other->gameObject().getComponent<BoxCollider>();
    Rigidbody* bus = lab.mover("Bus", {-3, 0, 0}, {1, 1, 1}, {});
    lab.steps(3);
    ASSERT_EQ(lab.heard("Far", "enter", "Other").size(), 1u);
    ASSERT_TRUE(lab.heard("Zone", "enter").empty());
    // The bus has 1.5 to go and moves 0.2 per step, so it enters within the 10 steps that follow.
    bus->setVelocity({10, 0, 0});
    lab.steps(10);
    auto enters = lab.heard("Zone", "enter", "Bus");
    ASSERT_EQ(enters.size(), 1u);
    auto exits = lab.heard("Far", "exit", "Other");
    ASSERT_EQ(exits.size(), 1u);
    // The same frame shows that the inner exit was delivered during the step of the enter and not
    // put off to the next one.
    EXPECT_EQ(exits[0].frame, enters[0].frame);
    EXPECT_EQ(lab.heard("Other", "exit", "Far").size(), 1u);
    // In the order they were told: the inner exits came before the outer enter reached the log.
    auto at = [&](const std::string& who, const std::string& kind) {
        for (size_t i = 0; i < lab.journal.size(); ++i)
            if (lab.journal[i].who == who && lab.journal[i].kind == kind) return i;
        return lab.journal.size();
    };
    EXPECT_LT(at("Far", "exit"), at("Zone", "enter"));
}

// ---------------------------------------------------------------- collisions

TEST(PhysicsCollisions, HittingAWallEntersOnceOnBothSides) {
    Lab lab;
    GameObject* wall = lab.wall("Wall", {5, 0, 0}, {1, 1, 10});
    lab.listen(wall)->setEnabled(false);  // disabled behaviours hear contacts too
    Rigidbody* bus = lab.mover("Bus", {0, 0, 0}, {1, 1, 1}, {10, 0, 0});
    bus->freezeRotationY = true;
    lab.listen(&bus->gameObject());
    for (int i = 0; i < 60; ++i) {
        // The bus covers 0.2 per step and stands at the wall after about 20 steps. Without a
        // steady push the contact might break and form again, which would make a count of one
        // collision harder to rely on.
        if (i >= 30) bus->addForce({50, 0, 0});  // at the wall by then: keeps pressing against it
        lab.steps(1);
    }
    auto onWall = lab.heard("Wall", "collision");
    ASSERT_EQ(onWall.size(), 1u);
    EXPECT_EQ(onWall[0].hit.collider, bus->gameObject().getComponent<BoxCollider>());
    EXPECT_EQ(onWall[0].hit.rigidbody, bus);
    EXPECT_EQ(onWall[0].hit.gameObject, &bus->gameObject());
    // The relative velocity is the other side's as seen by the listener: +10 for the wall, which
    // sees the bus come, and -10 for the bus, which sees the wall come.
    EXPECT_NEAR(onWall[0].hit.relativeVelocity.x, 10, 0.5f);  // the bus, as the wall sees it
    EXPECT_NEAR(onWall[0].hit.point.x, 4.5f, 0.05f);
    // Two flat faces meet along the full width of the bus, so the point may lie anywhere from -0.5
    // to 0.5 in z.
    EXPECT_NEAR(onWall[0].hit.point.z, 0, 0.55f);

    auto onBus = lab.heard("Bus", "collision");
    ASSERT_EQ(onBus.size(), 1u);
    EXPECT_EQ(onBus[0].hit.collider, wall->getComponent<BoxCollider>());
    // A static wall has no Rigidbody to name, so a listener has to be ready for null here.
    EXPECT_EQ(onBus[0].hit.rigidbody, nullptr);
    EXPECT_NEAR(onBus[0].hit.relativeVelocity.x, -10, 0.5f);
    EXPECT_EQ(onBus[0].frame, onWall[0].frame);
    EXPECT_NEAR(bus->position().x, 4.0f, 0.05f);
}

// A body made of child boxes reports a hit to two objects: the one that holds the touched collider
// and the one that holds the Rigidbody. Other children of the same body hear nothing.
TEST(PhysicsCollisions, CompoundBodyTellsTheRigidbodysObject) {
    Lab lab;
    GameObject* bus = lab.object("Bus", {0, 0, 0}, 90);  // facing +X
    auto* rb = bus->addComponent<Rigidbody>();
    lab.listen(bus);
    // The bus faces +X, so this local {0, 0, 3} lies at world x 3, and the box's front face at
    // 3.5.
    GameObject* front = lab.object("Front", {0, 0, 3}, 0, bus);
    lab.box(front, {1, 1, 1});
    lab.listen(front);
    GameObject* rear = lab.object("Rear", {0, 0, -3}, 0, bus);
    lab.box(rear, {1, 1, 1});
    lab.listen(rear);
    GameObject* wall = lab.wall("Wall", {10, 0, 0}, {1, 1, 10});
    lab.listen(wall);
    EXPECT_EQ(front->getComponent<BoxCollider>()->attachedRigidbody(), rb);
    EXPECT_EQ(wall->getComponent<BoxCollider>()->attachedRigidbody(), nullptr);

    rb->freezeRotationY = true;
    rb->setVelocity({5, 0, 0});
    lab.steps(100);
    // The front box, 3 m ahead of the bus's origin, is what meets the wall's face at 9.5.
    EXPECT_NEAR(rb->position().x, 6.0f, 0.05f);
    EXPECT_EQ(lab.heard("Bus", "collision", "Wall").size(), 1u);
    EXPECT_EQ(lab.heard("Front", "collision", "Wall").size(), 1u);
    EXPECT_TRUE(lab.heard("Rear", "collision").empty());
    auto onWall = lab.heard("Wall", "collision");
    ASSERT_EQ(onWall.size(), 1u);
    // The collision names the object of the box that was hit, while its rigidbody field leads to
    // the bus above it.
    EXPECT_EQ(onWall[0].hit.gameObject, front);
    EXPECT_EQ(onWall[0].hit.rigidbody, rb);
}

// ---------------------------------------------------------------- static obstacles on shared bodies

TEST(PhysicsSharedStatics, SolidStaticCollidersShareBodiesTriggersDoNot) {
    Lab lab;
    // One more than two full bodies can hold, so a third shared body is needed and carries a
    // single wall.
    const size_t walls = 2 * PhysicsWorld::kSharedColliders + 1;
    for (size_t i = 0; i < walls; ++i) lab.wall("Wall" + std::to_string(i), {float(i) * 3, 0, 20}, {1, 1, 1});
    lab.zone("Zone", {0, 0, -20}, {1, 1, 1});
    lab.mover("Bus", {0, 0, 0}, {1, 1, 1}, {});
    lab.steps(1);
    EXPECT_EQ(lab.world.bodyCount(), 3u + 1u + 1u);  // three shared, the trigger's own, the bus
    // Every one of them still stops a body: the last one to join, on the third shared body, too.
    for (size_t i : {size_t{0}, walls - 1}) {
        SCOPED_TRACE(i);
        Rigidbody* probe =
            lab.mover("Probe" + std::to_string(i), {float(i) * 3, 0, 17}, {1, 1, 1}, {0, 0, 5});
        probe->freezeRotationY = true;
        lab.steps(50);
        EXPECT_NEAR(probe->position().z, 19.0f, 0.05f);
        lab.eng.destroy(&probe->gameObject());
    }
}

// Two walls on one shared body, side by side across the lane of a body that drives at them, and a
// change made by code to the first after they stood through steps.
TEST(PhysicsSharedStatics, ChangedWallLeavesTheSharedBodyItsNeighbourStays) {
    // Each case states two things about the changed wall: whether it still blocks its old place,
    // and whether it has left the shared body for one of its own.
    struct Case {
        const char* name;
        std::function<void(Lab&, GameObject& first)> change;
        bool firstBlocks;   // the first wall still stops a body at its old place
        bool aloneAfter;    // the first wall has a body of its own afterwards
        // A zero vector means that there is no new place to check.
        Vec3 firstNowAt{};  // where a body driven at it finds the first wall afterwards (if it is)
    };
    const Case cases[] = {
        {"unchanged", [](Lab&, GameObject&) {}, true, false},
        {"moved",
         [](Lab&, GameObject& w) {
             w.transform().setPosition({5, 0, 20});
         },
         false,
         true,
         {5, 0, 20}},
        {"moved by its parent",
         [](Lab&, GameObject& w) {
             w.parent()->transform().setPosition({0, 0, 20});
         },
         false,
         true,
         {5, 0, 20}},
        {"shrunk to its far end",
         [](Lab&, GameObject& w) {
             auto* box = w.getComponent<BoxCollider>();
             // The old wall covered z -2 to 2. This one covers only -2.0 to -1.6, still within the
             // old outline but clear of body A, which covers -0.5 to 0.5.
             box->setSize({1, 1, 0.4f});
             box->setCenter({0, 0, -1.8f});
         },
         false, true},
        {"made a trigger", [](Lab&, GameObject& w) { w.getComponent<BoxCollider>()->setTrigger(true); },
         false, true},
        {"disabled", [](Lab&, GameObject& w) { w.getComponent<BoxCollider>()->setEnabled(false); }, false,
         false},
        {"destroyed", [](Lab& lab, GameObject& w) { lab.eng.destroy(&w); }, false, false},
        {"disabled and enabled again",
         [](Lab&, GameObject& w) {
             // Taking the wall out and putting it back counts as a new start: it joins a shared
             // body again and the body count stays at 3.
             w.getComponent<BoxCollider>()->setEnabled(false);
             w.getComponent<BoxCollider>()->setEnabled(true);
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        GameObject* holder = lab.object("Holder");
        GameObject* first = lab.object("First", {5, 0, 0}, 0, holder);
        lab.box(first, {1, 1, 4});
        lab.wall("Second", {5, 0, 6}, {1, 1, 4});
        Rigidbody* a = lab.mover("A", {0, 0, 0}, {1, 1, 1}, {});
        Rigidbody* b = lab.mover("B", {0, 0, 6}, {1, 1, 1}, {});
        a->freezeRotationY = b->freezeRotationY = true;
        lab.steps(2);
        ASSERT_EQ(lab.world.bodyCount(), 3u);  // both walls on one shared body
        c.change(lab, *first);
        a->setVelocity({5, 0, 0});
        b->setVelocity({5, 0, 0});
        lab.steps(50);
        // Changing one wall must not disturb the other one on the same body, so B is stopped at
        // 4.0 in every case.
        EXPECT_NEAR(b->position().x, 4.0f, 0.05f);  // the neighbour holds
        if (c.firstBlocks)
            EXPECT_NEAR(a->position().x, 4.0f, 0.05f);
        else
            EXPECT_NEAR(a->position().x, 5.0f, 1e-3f);
        // Before the change there are three: the shared body, A and B. A wall that moved, shrank
        // or became a trigger adds a fourth; a disabled or destroyed one adds none, and the shared
        // body remains for the second wall.
        EXPECT_EQ(lab.world.bodyCount(), c.aloneAfter ? 4u : 3u);
        if (c.firstNowAt != Vec3{}) {
            // Drives along Z at the wall's new place from 4 units before it. The wall is 4 long,
            // so its end lies 2 before its centre and the probe stops another 0.5 short: 20 - 2.5
            // = 17.5.
            Rigidbody* probe = lab.mover("Probe", c.firstNowAt - Vec3{0, 0, 4}, {1, 1, 1}, {0, 0, 5});
            probe->freezeRotationY = true;
            lab.steps(50);
            EXPECT_NEAR(probe->position().z, c.firstNowAt.z - 2.5f, 0.05f);
        }
    }
}

// A wall only counts as changed once it has stood through a step. Settings made before that are
// part of its placement and must not cost it a body of its own.
TEST(PhysicsSharedStatics, WallPlacedBeforeAnyStepStaysShared) {
    Lab lab;
    GameObject* w = lab.wall("Wall", {0, 0, 0}, {1, 1, 1});
    lab.wall("Other", {0, 0, 30}, {1, 1, 1});
    // Set where it belongs after the collider was added, as a loader or a spawner does.
    w->transform().setPosition({5, 0, 0});
    w->transform().setEulerAngles({0, 90, 0});
    w->getComponent<BoxCollider>()->setSize({4, 1, 1});  // 4 m across X, turned: 4 m along Z
    // The body covers z 1 to 2. The wall reaches it only if the late size and rotation both took
    // effect, covering z -2 to 2; unturned it would end at 0.5.
    Rigidbody* rb = lab.mover("Body", {0, 0, 1.5f}, {1, 1, 1}, {5, 0, 0});
    rb->freezeRotationY = true;
    lab.steps(50);
    // One shared body for the two walls and one for the mover. A third would mean that the early
    // changes had split the wall off.
    EXPECT_EQ(lab.world.bodyCount(), 2u);
    EXPECT_NEAR(rb->position().x, 4.0f, 0.05f);
}

TEST(PhysicsSharedStatics, WallUnderADeepTreeFollowsItsRoot) {
    // Deeper than a watch follows: checked in full each step.
    for (int depth : {1, 12}) {
        SCOPED_TRACE(depth);
        Lab lab;
        GameObject* root = lab.object("Root");
        GameObject* parent = root;
        // Starts at 1 because the root is the first level already; with depth 12 there are eleven
        // more objects between it and the wall.
        for (int i = 1; i < depth; ++i) parent = lab.object("Level" + std::to_string(i), {}, 0, parent);
        lab.box(lab.object("Wall", {5, 0, 0}, 0, parent), {1, 1, 4});
        lab.wall("Far", {50, 0, 50}, {1, 1, 1});
        Rigidbody* rb = lab.mover("Body", {0, 0, 0}, {1, 1, 1}, {});
        rb->freezeRotationY = true;
        lab.steps(3);
        ASSERT_EQ(lab.world.bodyCount(), 2u);  // the walls on one shared body, and the body
        // Only the root is touched, yet the wall now stands at {5, 0, 10}. The first body must
        // pass through the old place and the probe must be stopped at the new one.
        root->transform().setPosition({0, 0, 10});
        rb->setVelocity({5, 0, 0});
        lab.steps(50);
        EXPECT_NEAR(rb->position().x, 5.0f, 1e-3f);
        Rigidbody* probe = lab.mover("Probe", {0, 0, 10}, {1, 1, 1}, {5, 0, 0});
        probe->freezeRotationY = true;
        lab.steps(50);
        EXPECT_NEAR(probe->position().x, 4.0f, 0.05f);
    }
}

TEST(PhysicsSharedStatics, ContactsNameTheColliderThatWasHit) {
    Lab lab;
    std::vector<GameObject*> walls;
    // The walls are 2 long and stand 4 apart, so there are gaps of 2 between them. A body 1 wide
    // in the lane at z 8 can touch Wall2 only.
    for (int i = 0; i < 5; ++i) {
        walls.push_back(lab.wall("Wall" + std::to_string(i), {5, 0, float(i) * 4}, {1, 1, 2}));
        lab.listen(walls.back());
    }
    lab.zone("Zone", {2, 0, 8}, {1, 1, 1});
    lab.listen(lab.eng.find("Zone"));
    Rigidbody* bus = lab.mover("Bus", {0, 0, 8}, {1, 1, 1}, {5, 0, 0});  // in Wall2's lane
    bus->freezeRotationY = true;
    lab.listen(&bus->gameObject());
    lab.steps(50);
    ASSERT_EQ(lab.world.bodyCount(), 3u);  // the walls share one body; the zone and the bus their own
    auto onBus = lab.heard("Bus", "collision");
    ASSERT_EQ(onBus.size(), 1u);
    EXPECT_EQ(onBus[0].other, "Wall2");
    EXPECT_EQ(onBus[0].hit.collider, walls[2]->getComponent<BoxCollider>());
    EXPECT_EQ(onBus[0].hit.gameObject, walls[2]);
    EXPECT_EQ(onBus[0].hit.rigidbody, nullptr);
    EXPECT_NEAR(onBus[0].hit.point.x, 4.5f, 0.05f);
    EXPECT_NEAR(onBus[0].hit.point.z, 8.0f, 0.55f);
    auto onWall = lab.heard("Wall2", "collision");
    ASSERT_EQ(onWall.size(), 1u);
    EXPECT_EQ(onWall[0].hit.gameObject, &bus->gameObject());
    // The walls share one body, so a lookup by body instead of by shape would tell the wrong wall,
    // or all of them.
    for (int i : {0, 1, 3, 4}) EXPECT_TRUE(lab.heard("Wall" + std::to_string(i), "collision").empty()) << i;
    EXPECT_EQ(lab.heard("Zone", "enter", "Bus").size(), 1u);
    // The bus stops with its rear at 3.5, past the zone's edge at 2.5, so it has both entered and
    // left it.
    EXPECT_EQ(lab.heard("Bus", "exit", "Zone").size(), 1u);

    // Moved into another lane after it stood: now it is Wall4 that the next body meets, by name.
    walls[4]->transform().setPosition({5, 0, -8});
    Rigidbody* next = lab.mover("Next", {0, 0, -8}, {1, 1, 1}, {5, 0, 0});
    next->freezeRotationY = true;
    lab.listen(&next->gameObject());
    lab.steps(50);
    auto onNext = lab.heard("Next", "collision");
    ASSERT_EQ(onNext.size(), 1u);
    EXPECT_EQ(onNext[0].hit.collider, walls[4]->getComponent<BoxCollider>());
    EXPECT_EQ(lab.heard("Wall4", "collision", "Next").size(), 1u);
}

// ---------------------------------------------------------------- bodies coming and going

TEST(PhysicsLifecycle, BodiesFollowTheComponents) {
    struct Case {
        const char* name;
        std::function<void(Lab&)> act;
        // The world's body count one step after act(), with static colliders on one shared body
        // counted once.
        size_t bodies;
    };
    // Start: a static wall, and a bus whose two colliders are children of its Rigidbody.
    const Case cases[] = {
        {"as built", [](Lab&) {}, 2},
        {"wall collider disabled",
         [](Lab& lab) { lab.eng.find("Wall")->getComponent<BoxCollider>()->setEnabled(false); }, 1},
        {"wall destroyed", [](Lab& lab) { lab.eng.destroy(lab.eng.find("Wall")); }, 1},
        {"bus deactivated", [](Lab& lab) { lab.eng.find("Bus")->setActive(false); }, 1},
        {"bus destroyed", [](Lab& lab) { lab.eng.destroy(lab.eng.find("Bus")); }, 1},
        {"one bus collider disabled",
         [](Lab& lab) { lab.eng.find("Front")->getComponent<BoxCollider>()->setEnabled(false); }, 2},
        // Its colliders then are static obstacles, on the wall's shared body.
        {"bus rigidbody disabled",
         [](Lab& lab) { lab.eng.find("Bus")->getComponent<Rigidbody>()->setEnabled(false); }, 1},
        {"bus rigidbody destroyed",
         [](Lab& lab) { lab.eng.destroy(lab.eng.find("Bus")->getComponent<Rigidbody>()); }, 1},
        {"bus rigidbody disabled, then a bus collider made a trigger",
         [](Lab& lab) {
             lab.eng.find("Bus")->getComponent<Rigidbody>()->setEnabled(false);
             // The trigger needs a body of its own, while the other bus collider shares one with
             // the wall: two in total.
             lab.eng.find("Front")->getComponent<BoxCollider>()->setTrigger(true);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        lab.wall("Wall", {5, 0, 0}, {1, 1, 1});
        GameObject* bus = lab.object("Bus");
        bus->addComponent<Rigidbody>();
        lab.box(lab.object("Front", {0, 0, 1}, 0, bus), {1, 1, 1});
        lab.box(lab.object("Rear", {0, 0, -1}, 0, bus), {1, 1, 1});
        c.act(lab);
        lab.steps(1);
        EXPECT_EQ(lab.world.bodyCount(), c.bodies);
    }
}

// While the Rigidbody is disabled the object stands still, and when it is enabled again it goes on
// with the velocity it had.
TEST(PhysicsLifecycle, RigidbodyEnabledAgainTakesItsCollidersBack) {
    Lab lab;
    GameObject* bus = lab.object("Bus");
    auto* rb = bus->addComponent<Rigidbody>();
    lab.box(lab.object("Front", {0, 0, 1}, 0, bus), {1, 1, 1});
    rb->setVelocity({2, 0, 0});
    lab.steps(5);
    rb->setEnabled(false);
    lab.steps(5);
    // Five steps at 2 units per second give 0.2. The five steps spent disabled must add nothing.
    EXPECT_NEAR(bus->transform().position().x, 5 * kDt * 2, 1e-4f);
    rb->setEnabled(true);
    // Checked before the next step, so the collider has to be back on the Rigidbody's body as soon
    // as it is enabled, with no static body left behind.
    EXPECT_EQ(lab.world.bodyCount(), 1u);
    lab.steps(5);
    EXPECT_NEAR(bus->transform().position().x, 10 * kDt * 2, 1e-4f);
    EXPECT_NEAR(lab.eng.find("Front")->transform().position().x, 10 * kDt * 2, 1e-4f);
}

TEST(PhysicsLifecycle, ColliderPutUnderAnotherBodyJoinsIt) {
    for (bool into : {true, false}) {
        SCOPED_TRACE(into ? "into the bus" : "out of the bus");
        Lab lab;
        Rigidbody* bus = lab.mover("Bus", {0, 0, 0}, {1, 1, 1}, {});
        bus->freezeRotationY = true;
        // The bus is at the origin, so {0, 0, 3} is the same world place with or without it as
        // parent, and both directions start from one layout.
        GameObject* crate = lab.object("Crate", {0, 0, 3}, 0, into ? nullptr : &bus->gameObject());
        lab.box(crate, {1, 1, 1});
        lab.wall("Wall", {5, 0, 3}, {1, 1, 1});  // in the crate's lane, not the bus's
        lab.steps(1);
        // Done after a step, when the collider already belongs to a body and has to be moved from
        // that one to the other.
        crate->setParent(into ? &bus->gameObject() : nullptr);
        bus->setVelocity({5, 0, 0});
        lab.steps(50);
        EXPECT_EQ(crate->getComponent<BoxCollider>()->attachedRigidbody(), into ? bus : nullptr);
        EXPECT_EQ(lab.world.bodyCount(), 2u);  // the bus, and the shared body of the wall (and crate)
        if (into) {
            EXPECT_NEAR(bus->position().x, 4.0f, 0.05f);  // the crate it carries meets the wall
        } else {
            // Freed of the crate, the bus has a clear lane and travels the full 5 units, while the
            // crate stays exactly where it was.
            EXPECT_NEAR(bus->position().x, 5.0f, 1e-3f);
            EXPECT_EQ(crate->transform().position().x, 0.0f);
        }
    }
}

// Components work without a physics world: settings made before it exists are kept, taken up when
// it is made, and handed back when it goes.
TEST(PhysicsLifecycle, WorldMadeAfterTheObjectsTakesThemIn) {
    Engine eng{EngineConfig{"/tmp/nonexistent-assets", 1}};
    GameObject* g = eng.createObject("Body");
    g->addComponent<BoxCollider>();
    auto* rb = g->addComponent<Rigidbody>();
    rb->setVelocity({0, 0, 3});
    // Placed behind the body, which moves towards +Z, so it adds a body to the count without
    // getting in the way.
    eng.createObject("Wall")->addComponent<BoxCollider>()->transform().setPosition({0, 0, -5});
    eng.frame(kDt);  // no world yet: nothing moves
    EXPECT_EQ(g->transform().position(), (Vec3{0, 0, 0}));
    {
        PhysicsWorld world(eng);
        // Counted before any frame: the constructor itself must pick up the objects that are
        // already there.
        EXPECT_EQ(world.bodyCount(), 2u);
        for (int i = 0; i < 10; ++i) eng.frame(kDt);
        EXPECT_NEAR(rb->position().z, 10 * kDt * 3, 1e-4f);
    }
    // Gone with the world, the body leaves its velocity to the component.
    EXPECT_FLOAT_EQ(rb->velocity().z, 3);
    // With the world gone, frames still run but no longer move the object, so it stays at the 0.6
    // it had reached.
    for (int i = 0; i < 3; ++i) eng.frame(kDt);
    EXPECT_NEAR(g->transform().position().z, 10 * kDt * 3, 1e-4f);
}

TEST(PhysicsLifecycle, SceneDataBuildsWorkingBodies) {
    // The base type is known to the registry but has no way to create an instance, so scene data
    // can name only concrete colliders.
    EXPECT_FALSE(TypeRegistry::instance().find("Collider")->create);
    ASSERT_TRUE(TypeRegistry::instance().find("BoxCollider")->field("isTrigger"));

    Lab lab;
    std::string path = testing_support::uniqueTempPath("physics_test_scene", ".json");
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the loader opens it.
    std::ofstream(path) << R"({ "objects": [
      { "name": "Wall", "position": [6, 0, 0],
        "components": [ { "type": "BoxCollider", "size": [1, 2, 10] } ] },
      { "name": "Zone", "position": [2, 0, 0],
        "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [1, 2, 10] } ] },
      { "name": "Bus", "rotation": [0, 90, 0],
        "components": [ { "type": "Rigidbody", "mass": 1500, "drag": 0, "freezeRotationY": true,
                          "useGravity": false },
                        { "type": "BoxCollider", "center": [0, 1, 0.5], "size": [1, 2, 2] } ] } ] })";
    auto result = lab.eng.loader().loadSceneFile(path, "PhysicsTest");
    ASSERT_TRUE(result.scene) << result.error;
    // Ownership of the loaded scene passes to the engine; its objects are then looked up by name.
    lab.eng.activateScene(std::move(result.scene));
    lab.listen(lab.eng.find("Bus"));
    auto* rb = lab.eng.find("Bus")->getComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(rb->mass, 1500);
    rb->setVelocity({5, 0, 0});
    // Free travel would be 8 units. The bus faces +X, passes the zone that ends at 2.5 and is
    // stopped by the wall after about 4, so a single run covers trigger, collision and the offset
    // of the box.
    lab.steps(80);
    EXPECT_EQ(lab.heard("Bus", "enter", "Zone").size(), 1u);
    EXPECT_EQ(lab.heard("Bus", "collision", "Wall").size(), 1u);
    // The box reaches 1.5 ahead of the bus's origin (its centre is 0.5 forward, half length 1).
    EXPECT_NEAR(rb->position().x, 5.5f - 1.5f, 0.05f);
    EXPECT_NEAR(rb->yaw(), 90.0f, 1e-3f);
}

}  // namespace
}  // namespace engine
