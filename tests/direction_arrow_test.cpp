// The direction arrow on a shipped level, driven headless by the autopilot as a player would drive it:
// the arrow rides with the follow camera, metres above the street, points at the armed stop while the
// bus is away from it and hides once the bus is near, as it is when the bus stands in the stop's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "game/level/Autopilot.h"
#include "game/level/StartPointScript.h"
#include "game_fixture.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/ui_system.h"

namespace {

using engine::GameObject;
using engine::Vec3;

std::string shippedAssets() {
    std::string tests = testing_support::testDataDir();
    return tests.substr(0, tests.rfind("/tests/")) + "/assets";
}

float groundDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The yaw (degrees, 0 along +Z, 90 along +X) from one point towards another, in 0..360.
float yawTowards(Vec3 from, Vec3 to) {
    float deg = std::atan2(to.x - from.x, to.z - from.z) * 180.0f / float(M_PI);
    return deg < 0 ? deg + 360.0f : deg;
}

float angleBetween(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

class DirectionArrowTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        start(shippedAssets());
        game::Database::Instance();
        physics = std::make_unique<engine::PhysicsWorld>(*eng);
        // The interface takes the autopilot's press on START, as the game's own session sets it up.
        ui = std::make_unique<engine::UiSystem>(*eng, engine::Vec2{1280, 720});
        eng->addSystem(ui.get());
    }
    void TearDown() override {
        pilot.reset();
        ui.reset();
        physics.reset();
        stop();
    }
    void open(const std::string& level) {
        store->setString("LoadingLevel", level);
        eng->loadScene("1-ASIL BOLUM");
        frames(2);
        pilot = std::make_unique<game::Autopilot>(*eng);
        pilot->install();
    }

    std::unique_ptr<engine::PhysicsWorld> physics;
    std::unique_ptr<engine::UiSystem> ui;
    std::unique_ptr<game::Autopilot> pilot;
};

// What a level run saw of the arrow, frame by frame, until the mission was won.
struct ArrowLog {
    int framesFar = 0;          // the bus farther than arrow_dist from the armed stop
    int shownWhileFar = 0;      // ... with the arrow shown
    int aimed = 0;              // ... with the arrow itself 10 m or more from the stop along the ground
    int pointing = 0;           // ... and turned towards the stop, within a few degrees
    int framesNear = 0;         // the bus within arrow_dist
    int hiddenWhileNear = 0;    // ... with the arrow hidden
    int servedWhileHidden = 0;  // stops served (or the mission won) with the arrow hidden the frame before
    int served = 0;
    float arrowToStop = 1e9f;  // the arrow's own nearest distance to the stop while the bus is near
    bool won = false;
};

TEST_F(DirectionArrowTest, OnAShippedLevelTheArrowShowsTheWayAndHidesWhileTheBusIsAtTheStop) {
    open("3");
    game::StartPointScript* sp = game::StartPointScript::activeScript.get();
    ASSERT_TRUE(sp);
    ASSERT_TRUE(sp->arrow.get()) << "the level's camera carries no child named arrow";
    ASSERT_TRUE(sp->bus.get());
    GameObject* arrow = sp->arrow.get();
    ArrowLog log;
    int armed = sp->busStopIndex;
    bool hiddenBefore = false;
    for (int i = 0; i < 50 * 150 && !log.won; ++i) {
        eng->frame(0.02f);
        GameObject* stop = sp->busStops[size_t(sp->busStopIndex)].get();
        ASSERT_TRUE(stop);
        bool won = sp->winScreen.get() && sp->winScreen->activeInHierarchy();
        if (sp->busStopIndex != armed || won) {
            log.served++;
            log.servedWhileHidden += hiddenBefore ? 1 : 0;
            armed = sp->busStopIndex;
        }
        log.won = won;
        // The arrow's state after this frame's update, against the bus and stop that update saw (the
        // follow camera moves after it, carrying the arrow, so its turn is checked with some slack).
        Vec3 bus = sp->bus->transform().position();
        Vec3 target = stop->transform().position();
        bool shown = arrow->activeSelf();
        hiddenBefore = !shown;
        float d = groundDistance(bus, target);
        if (d > sp->arrow_dist + 0.5f) {
            log.framesFar++;
            log.shownWhileFar += shown ? 1 : 0;
            Vec3 at = arrow->transform().position();
            if (shown && groundDistance(at, target) >= 10) {
                log.aimed++;
                log.pointing +=
                    angleBetween(arrow->transform().eulerAngles().y, yawTowards(at, target)) < 4.0f;
            }
        } else if (d < sp->arrow_dist - 0.5f) {
            log.framesNear++;
            log.hiddenWhileNear += shown ? 0 : 1;
            log.arrowToStop = std::min(log.arrowToStop, (arrow->transform().position() - target).length());
        }
    }
    ASSERT_TRUE(log.won) << "the autopilot did not finish level 3";
    EXPECT_EQ(log.served, int(sp->busStops.size()));
    // Up above and behind the bus, the arrow itself never comes within the hide distance of the stop the
    // bus stands at: measured from the arrow, it would never hide.
    EXPECT_GT(log.arrowToStop, sp->arrow_dist);
    EXPECT_GT(log.framesFar, 500);
    EXPECT_EQ(log.shownWhileFar, log.framesFar);
    EXPECT_GT(log.aimed, 500);
    EXPECT_EQ(log.pointing, log.aimed);
    // The bus slows into each window and stands there: many frames near, the arrow hidden in all.
    EXPECT_GT(log.framesNear, 5 * int(sp->busStops.size()));
    EXPECT_EQ(log.hiddenWhileNear, log.framesNear);
    EXPECT_EQ(log.servedWhileHidden, log.served);
}

// Serving a stop arms the next one, far away: in that same frame the arrow is back, pointing at it.
TEST_F(DirectionArrowTest, AfterAServedStopTheArrowShowsAgainTowardsTheNextOne) {
    open("3");
    game::StartPointScript* sp = game::StartPointScript::activeScript.get();
    ASSERT_TRUE(sp);
    ASSERT_GE(sp->busStops.size(), 2u);
    GameObject* arrow = sp->arrow.get();
    ASSERT_TRUE(arrow);
    // The stop is served in a physics step; the arrow's update of that frame already turns it to the next.
    bool shownBefore = true;
    for (int i = 0; i < 50 * 120 && sp->busStopIndex == 0; ++i) {
        shownBefore = arrow->activeSelf();
        eng->frame(0.02f);
    }
    ASSERT_EQ(sp->busStopIndex, 1) << "the first stop was not served";
    EXPECT_FALSE(shownBefore) << "the arrow showed while the bus stood at the first stop";
    GameObject* next = sp->busStops[1].get();
    ASSERT_GT(groundDistance(sp->bus->transform().position(), next->transform().position()), sp->arrow_dist);
    EXPECT_TRUE(arrow->activeSelf());
    EXPECT_LT(angleBetween(arrow->transform().eulerAngles().y,
                           yawTowards(arrow->transform().position(), next->transform().position())),
              4.0f);
}

}  // namespace
