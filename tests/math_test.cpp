// Rotations and transforms: Euler angles, the yaw convention, parents, lookAt.
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/random.h"

namespace {

using engine::Quat;
using engine::Vec3;

// Compares each component on its own, so the tolerance bounds the error per axis and not the
// distance between the points.
void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Two rotations are the same when they move every axis alike (q and -q included).
void expectSameRotation(Quat a, Quat b, float tol = 1e-4f) {
    for (Vec3 axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
        SCOPED_TRACE(::testing::Message() << "axis " << axis.x << "," << axis.y << "," << axis.z);
        expectNear(a.rotate(axis), b.rotate(axis), tol);
    }
}

// Compares through deltaAngle, so angles a full turn apart count as equal: a pitch of -30 comes
// back from toEuler as 330 and still matches.
void expectSameAngles(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(engine::deltaAngle(a.x, b.x), 0.0f, tol) << "pitch " << a.x << " vs " << b.x;
    EXPECT_NEAR(engine::deltaAngle(a.y, b.y), 0.0f, tol) << "yaw " << a.y << " vs " << b.y;
    EXPECT_NEAR(engine::deltaAngle(a.z, b.z), 0.0f, tol) << "roll " << a.z << " vs " << b.z;
}

TEST(MathRotation, EulerAnglesRoundTrip) {
    // Every pitch stays strictly between -90 and 90, where a rotation has just one set of angles
    // and can be compared angle by angle. The 89.5 cases come close to the pole, where precision
    // is worst.
    const Vec3 angles[] = {
        {0, 0, 0},     {10, 20, 30},    {-30, 45, 0},     {45, -90, 10},        {0, 270, 0},
        {80, 30, -20}, {89.5f, 30, 20}, {-89.5f, 10, 40}, {0, 179.5f, -179.5f},
    };
    for (Vec3 e : angles) {
        SCOPED_TRACE(::testing::Message() << "euler " << e.x << "," << e.y << "," << e.z);
        Quat q = Quat::fromEuler(e);
        Vec3 back = q.toEuler();
        expectSameAngles(back, e);
        expectSameRotation(Quat::fromEuler(back), q);
        // toEuler gives angles from 0 up to but not including 360, so a tiny negative angle must
        // not round up to 360 itself.
        for (float c : {back.x, back.y, back.z}) {
            EXPECT_GE(c, 0.0f);
            EXPECT_LT(c, 360.0f);
        }
    }
}

TEST(MathRotation, StraightUpOrDownKeepsTheRotation) {
    // Yaw and roll are one freedom at the pole; the angles may differ but the rotation may not.
    for (Vec3 e : {Vec3{90, 30, 0}, Vec3{90, 30, 20}, Vec3{-90, 10, 40}}) {
        SCOPED_TRACE(::testing::Message() << "euler " << e.x << "," << e.y << "," << e.z);
        Quat q = Quat::fromEuler(e);
        expectSameRotation(Quat::fromEuler(q.toEuler()), q);
        // Pitch is the one angle still fixed at the pole, so it alone is compared directly.
        EXPECT_NEAR(engine::deltaAngle(q.toEuler().x, e.x), 0.0f, 1e-3f);
    }
}

TEST(MathRotation, YawZeroFacesPlusZAndNinetyFacesPlusX) {
    struct Case {
        float yaw;
        Vec3 forward;
    };
    // The three ways of handling yaw must agree: the quaternion, forwardOfYaw, and yawOf as its
    // inverse. The last is compared through deltaAngle because -90 may come back as 270.
    for (Case c : {Case{0, {0, 0, 1}}, Case{90, {1, 0, 0}}, Case{180, {0, 0, -1}}, Case{-90, {-1, 0, 0}}}) {
        SCOPED_TRACE(c.yaw);
        expectNear(Quat::fromEuler({0, c.yaw, 0}).rotate({0, 0, 1}), c.forward);
        expectNear(engine::forwardOfYaw(c.yaw), c.forward);
        EXPECT_NEAR(engine::deltaAngle(engine::yawOf(c.forward), c.yaw), 0.0f, 1e-4f);
    }
    // Clockwise seen from above: a quarter turn right takes +X to -Z.
    expectNear(Quat::fromEuler({0, 90, 0}).rotate({1, 0, 0}), {0, 0, -1});
}

TEST(MathRotation, DeltaAngleWrapsToTheShortWay) {
    struct Case {
        float a, b, delta;
    };
    // The result lies above -180 and goes up to 180 inclusive, so a half turn either way gives
    // +180. From 350 to 10 the plain difference is -340, and adding 360 gives 20; from -720 to 30
    // it is 750, and taking off two turns gives 30.
    for (Case c : {Case{0, 10, 10}, Case{10, 0, -10}, Case{350, 10, 20}, Case{10, 350, -20},
                   Case{0, 180, 180}, Case{0, -180, 180}, Case{-720, 30, 30}}) {
        SCOPED_TRACE(::testing::Message() << c.a << " -> " << c.b);
        EXPECT_NEAR(engine::deltaAngle(c.a, c.b), c.delta, 1e-4f);
    }
}

TEST(MathRandom, SameSeedGivesTheSameNumbersWithinTheirRanges) {
    engine::Random a(42), b(42), other(43);
    bool differs = false;
    // Integer ranges leave out the upper bound, while the float check allows it. Both a and b must
    // make the same calls in the same order, since each draw moves the generator on.
    for (int i = 0; i < 200; ++i) {
        int n = a.range(-3, 4);
        EXPECT_EQ(n, b.range(-3, 4));
        EXPECT_GE(n, -3);
        EXPECT_LT(n, 4);
        if (n != other.range(-3, 4)) differs = true;
        float f = a.range(2.0f, 5.0f);
        EXPECT_EQ(f, b.range(2.0f, 5.0f));
        EXPECT_GE(f, 2.0f);
        EXPECT_LE(f, 5.0f);
        // The value is thrown away; the draw keeps this generator in step with a, so the integers
        // compared in each pass differ by seed alone.
        other.range(2.0f, 5.0f);
    }
    EXPECT_TRUE(differs);

    std::set<int> seen;
    // A hundred draws are ample to meet all three values, which shows that both ends, 0 and 2, can
    // be reached and 3 cannot.
    for (int i = 0; i < 100; ++i) seen.insert(a.range(0, 3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    // An empty or reversed range gives the lower argument back instead of failing.
    EXPECT_EQ(a.range(5, 5), 5);
    EXPECT_EQ(a.range(5, 2), 5);

    engine::Random c(7);
    int first = c.range(0, 1000000);
    c.seed(7);
    EXPECT_EQ(c.range(0, 1000000), first);
}

// The parent stands at x = 10 with a yaw of 90, so its forward is world +X and its right is world
// -Z; the expected numbers below follow from that. The engine owns both objects, and the raw
// pointers are good only as long as it lives.
class MathTransform : public ::testing::Test {
protected:
    void SetUp() override {
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{"", 1});
        parent = eng->createObject("Parent");
        child = eng->createObject("Child", parent);
        parent->transform().setLocalPosition({10, 0, 0});
        parent->transform().setLocalEulerAngles({0, 90, 0});
    }
    std::unique_ptr<engine::Engine> eng;
    engine::GameObject* parent = nullptr;
    engine::GameObject* child = nullptr;
};

TEST_F(MathTransform, WorldPoseGoesThroughARotatedParent) {
    child->transform().setLocalPosition({0, 0, 1});
    child->transform().setLocalEulerAngles({0, 90, 0});
    expectNear(child->transform().position(), {11, 0, 0});  // the parent's forward is +X
    EXPECT_NEAR(engine::deltaAngle(child->transform().eulerAngles().y, 180.0f), 0.0f, 1e-3f);
    expectNear(child->transform().forward(), {0, 0, -1});

    parent->transform().setLocalScale({2, 2, 2});
    // The parent's scale stretches the child's offset but not the parent's own position: 10 + 2 *
    // 1 = 12.
    expectNear(child->transform().position(), {12, 0, 0});
    auto* grandchild = eng->createObject("Grandchild", child);
    grandchild->transform().setLocalPosition({0, 0, 1});  // one unit along the child's forward, scaled
    // The child's forward is world -Z and its own scale is 1, so the factor 2 comes down from the
    // parent.
    expectNear(grandchild->transform().position(), {12, 0, -2});
}

TEST_F(MathTransform, SettingTheWorldPoseUnderAParent) {
    child->transform().setPosition({10, 0, 5});
    expectNear(child->transform().position(), {10, 0, 5});
    expectNear(child->transform().localPosition(), {-5, 0, 0});  // world +Z is the parent's left

    parent->transform().setLocalScale({2, 2, 2});
    child->transform().setPosition({10, 0, 5});
    // The world offset is still 5, but the parent's scale of 2 halves the local value.
    expectNear(child->transform().localPosition(), {-2.5f, 0, 0});

    child->transform().setEulerAngles({0, 45, 0});
    EXPECT_NEAR(engine::deltaAngle(child->transform().eulerAngles().y, 45.0f), 0.0f, 1e-3f);
    // World yaw is the parent's 90 plus the local yaw, so reaching 45 takes -45.
    EXPECT_NEAR(engine::deltaAngle(child->transform().localEulerAngles().y, -45.0f), 0.0f, 1e-3f);

    Vec3 p{3, 4, 5};
    // The round trip runs under a turned and scaled parent, so both directions must apply scale,
    // rotation and position in exactly opposite order.
    expectNear(child->transform().inverseTransformPoint(child->transform().transformPoint(p)), p);
}

TEST_F(MathTransform, ReparentingKeepsTheWorldPoseWhenAsked) {
    auto* other = eng->createObject("Other");
    other->transform().setLocalPosition({0, 0, -3});
    other->transform().setLocalEulerAngles({0, -30, 0});
    child->transform().setLocalPosition({1, 2, 3});
    Vec3 world = child->transform().position();
    Quat worldRot = child->transform().rotation();

    // With true the local values are recomputed under the new parent so that the object does not
    // move in the world.
    child->setParent(other, true);
    expectNear(child->transform().position(), world);
    expectSameRotation(child->transform().rotation(), worldRot);

    Vec3 local = child->transform().localPosition();
    // With false the local numbers are kept as they are, so the world pose follows the new parent.
    child->setParent(parent, false);
    expectNear(child->transform().localPosition(), local);
}

TEST_F(MathTransform, LookAtTurnsForwardToTheTarget) {
    struct Case {
        const char* name;
        Vec3 from, target;
    };
    const Case cases[] = {
        {"level, ahead right", {0, 0, 0}, {1, 0, 1}},
        {"behind", {2, 0, 2}, {2, 0, -5}},
        {"up and left", {0, 1, 0}, {-3, 4, 2}},
        {"below", {0, 5, 0}, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A root, and a child under the turned parent.
        for (engine::GameObject* g : {eng->createObject("Root"), child}) {
            g->transform().setPosition(c.from);
            g->transform().lookAt(c.target);
            expectNear(g->transform().forward(), (c.target - c.from).normalized());
            EXPECT_NEAR(g->transform().right().y, 0.0f, 1e-4f);  // up stays world up: no roll
        }
    }
    parent->transform().setPosition({0, 0, 0});
    parent->transform().lookAt({5, 0, 5});
    // Compared directly, without deltaAngle, since 45 is far from the wrap at 0 and 360.
    EXPECT_NEAR(parent->transform().eulerAngles().y, 45.0f, 1e-3f);
}

}  // namespace
