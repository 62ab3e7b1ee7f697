// The level controller: set-up, lives, the time limit, the route of stops, win and loss, resume and
// skip, free maps; and whole levels driven headless with scripted input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>

#include "game/data/PreferenceArray.h"
#include "game/garage/MaterialLoader.h"
#include "game/level/LifeScript.h"
#include "level_fixture.h"
#include "platform/input/input.h"
#include "store_faults.h"
#include "temp_path.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using game::StartPointScript;
using level_support::Bus;
using level_support::Panels;
using level_support::Stop;

// What level() built, with the stops in route order, so that a test can reach into the parts
// directly.
struct Level {
    Bus bus;
    std::vector<Stop> stops;
    Panels panels;
    StartPointScript* sp = nullptr;
};

// The tests here build a level, let the clock run with frames() or run(), and then inject events
// by hand: hit() stands for a crash and StopDetected() for a bus standing in a stop. What follows
// is read from the panels, the controller and the save.
class ControllerTest : public level_support::LevelTest {
protected:
    // Stops 40 m apart along +Z; the start spot at (3, 0, 4) turned to yaw 30; the bus elsewhere.
    Level level(int stopCount = 2, const std::function<void(StartPointScript&)>& configure = {}) {
        Level l;
        l.panels = makePanels();
        // Far from the start spot, so a bus found at (3, 0, 4) must have been moved there by the
        // set-up.
        l.bus = makeBus({50, 0, 50}, 0);
        for (int i = 0; i < stopCount; ++i)
            l.stops.push_back(makeStop("Stop" + std::to_string(i), {0, 0, 40.0f * float(i + 1)}));
        l.sp = makeController(l.panels, l.stops, {3, 0, 4}, 30);
        // Uses the scene bus assigned on the next line instead of one built from the save. The
        // tests of the spawned bus call makeController themselves.
        l.sp->SpawnBus = false;
        l.sp->bus = l.bus.root;
        // Must run before the activation below: set-up reads these fields and rewrites some of
        // them, such as life, which it multiplies by the life rate.
        if (configure) configure(*l.sp);
        activate(l.bus.root);
        for (auto& s : l.stops) activate(s.obj);
        // Activated last, so the bus and the stops are already active when the controller sets the
        // level up and hides the stops.
        activate(&l.sp->gameObject());
        return l;
    }
    // A collision of the bus as the vehicle package reports it.
    static void hit(const Level& l) { l.bus.vc->onCollisionEnter(engine::Collision{}); }
    // Ready to be served. Serving a stop on the way switches off its object and script and closes
    // its area, so checking the object alone would not be enough.
    static bool armed(const Stop& s) {
        return s.obj->activeSelf() && s.script->enabled() && !s.area->disabled && !s.area->closed;
    }
    // Reads the stored list itself, so a test sees order and surplus entries, which CheckLevel for
    // one name would not show.
    std::vector<std::string> openLevels() const { return game::PreferenceArray::GetString("Levels"); }
};

TEST_F(ControllerTest, SetUpPlacesTheSceneBusAndHandsItToTheVehiclePackage) {
    Level l = level();
    // One frame is enough for the set-up but far short of the second after which the first stop is
    // armed.
    frames(1);
    EXPECT_EQ(StartPointScript::activeScript.get(), l.sp);
    Vec3 p = l.bus.root->transform().position();
    EXPECT_NEAR(p.x, 3, 1e-4);
    EXPECT_NEAR(p.z, 4, 1e-4);
    EXPECT_NEAR(l.bus.root->transform().eulerAngles().y, 30, 1e-3);
    EXPECT_TRUE(l.bus.vc->enabled());
    EXPECT_TRUE(l.bus.vc->semiAutomaticGearbox);
    auto* follow = l.panels.camera->getComponent<engine::FollowCamera>();
    EXPECT_TRUE(follow->enabled());
    EXPECT_EQ(follow->target.get(), l.bus.vc);
    EXPECT_EQ(l.sp->arrow.get(), l.panels.arrow);
    EXPECT_FALSE(l.sp->gameObject().getComponent<engine::MeshRenderer>()->enabled());
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(l.stops[size_t(i)].obj->activeSelf());
        EXPECT_EQ(l.stops[size_t(i)].script->id, i);
        EXPECT_EQ(l.stops[size_t(i)].script->startPoint.get(), &l.sp->gameObject());
    }

    // With the frame above the clock stands near 0.92 s, just under the second; the next 0.2 s
    // carry it past.
    run(0.9f);
    EXPECT_FALSE(l.stops[0].obj->activeSelf()) << "the first stop is armed one second after set-up";
    run(0.2f);
    EXPECT_TRUE(armed(l.stops[0]));
    EXPECT_TRUE(l.stops[0].marker->activeSelf());
    EXPECT_FALSE(l.stops[1].obj->activeSelf());
}

TEST_F(ControllerTest, SpawnedBusIsTheCurrentBusInItsStoredPaint) {
    db().CurrentBus(0);
    // Index 1 of the plain colours is "red", while index 0 is "white", so a bus left in its first
    // colour would fail here.
    db().CurrentBusMaterialIndex(1);
    db().CurrentBusMaterialIsTexture(false);
    Panels p = makePanels();
    auto* sp = makeController(p, {}, {7, 0, -2}, 0);
    activate(&sp->gameObject());
    frames(1);
    GameObject* bus = sp->bus.get();
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->name, "golf");
    EXPECT_NEAR(bus->transform().position().x, 7, 1e-4);
    EXPECT_EQ(bus->findChild("Body")->getComponent<engine::MeshRenderer>()->material().name, "red");
    // The door is a separate mesh from the body, and the paint has to reach both.
    EXPECT_EQ(bus->findChild("DoorRear")->getComponent<engine::MeshRenderer>()->material().name, "red");
    EXPECT_TRUE(bus->getComponent<engine::VehicleController>()->enabled());
}

// A bus id from a save edited by hand or another build: the run drives bus 0 in its first colour, says so
// once, and the save keeps its value.
TEST_F(ControllerTest, UnknownCurrentBusDrivesBusZeroForTheRun) {
    // The first id past the catalogue, one below zero and the largest int: the near and far sides
    // of the valid range.
    for (int id : {int(game::GameConfigs::Busses.size()), -1, INT_MAX}) {
        SCOPED_TRACE(id);
        freshRun();
        db().CurrentBus(id);
        // A stored colour other than the first. The expected "white" below shows that the paint
        // index is dropped together with the unknown bus id.
        db().CurrentBusMaterialIndex(1);
        Panels p = makePanels();
        Stop s = makeStop("Stop", {0, 0, 40});
        auto* sp = makeController(p, {s}, {}, 0);
        activate(s.obj);
        activate(&sp->gameObject());
        // Cleared after the building steps, so the count of one below covers just the messages of
        // the run itself.
        engine::log::clearHistory();
        run(1.1f);
        GameObject* bus = sp->bus.get();
        ASSERT_NE(bus, nullptr);
        EXPECT_EQ(bus->name, "golf");
        EXPECT_TRUE(bus->getComponent<engine::VehicleController>()->enabled());
        EXPECT_EQ(bus->findChild("Body")->getComponent<engine::MeshRenderer>()->material().name, "white");
        EXPECT_EQ(engine::log::history().size(), 1u);
        EXPECT_TRUE(logged("driving bus 0"));
        EXPECT_EQ(store->getInt("CurrentBus"), id) << "the save is left as it is";
        EXPECT_TRUE(armed(s));
    }
}

TEST_F(ControllerTest, LivesAreTheSceneLivesTimesTheLifeRate) {
    struct Case {
        int life, rate;
        const char* shown;
    };
    // The label counts lives lost out of the maximum, so 3 scene lives at rate 2 start as "0/6".
    // The rate must be stored before level(), because set-up does the multiplication.
    for (Case c : {Case{3, 1, "0/3"}, Case{3, 2, "0/6"}, Case{1, 3, "0/3"}}) {
        SCOPED_TRACE(c.shown);
        freshRun();
        db().LifeRate(c.rate);
        Level l = level(2, [&](StartPointScript& sp) { sp.life = c.life; });
        frames(1);
        EXPECT_EQ(l.sp->life, c.life * c.rate);
        EXPECT_EQ(l.sp->lifemax, c.life * c.rate);
        EXPECT_EQ(l.panels.lives->text, c.shown);
        auto* ls = l.bus.root->getComponent<game::LifeScript>();
        ASSERT_NE(ls, nullptr);
        EXPECT_EQ(ls->sp.get(), l.sp);
    }
}

TEST_F(ControllerTest, LevelWithoutLivesIgnoresCollisions) {
    Level l = level();
    // A text that the controller would not write itself, so any update of the label would show.
    l.panels.lives->text = "scene text";
    frames(1);
    EXPECT_EQ(l.bus.root->getComponent<game::LifeScript>(), nullptr);
    run(3);
    for (int i = 0; i < 4; ++i) {
        hit(l);
        // Longer than the two seconds of grace, so none of the four hits is ignored merely for
        // following another too closely.
        run(2.5f);
    }
    EXPECT_EQ(l.sp->life, 0);
    EXPECT_EQ(l.panels.lives->text, "scene text");
    EXPECT_FALSE(l.panels.lose->activeSelf());
}

TEST_F(ControllerTest, ACostlyCollisionGivesTwoSecondsOfGrace) {
    struct Case {
        float gap;
        const char* shown;
    };
    // The second hit falls inside the two seconds at 1.5 s and is free, leaving "1/3"; at 2.5 s it
    // costs a life and gives "2/3".
    for (Case c : {Case{1.5f, "1/3"}, Case{2.5f, "2/3"}}) {
        SCOPED_TRACE(c.gap);
        freshRun();
        Level l = level(2, [](StartPointScript& sp) { sp.life = 3; });
        run(3);
        hit(l);
        run(c.gap);
        hit(l);
        EXPECT_EQ(l.panels.lives->text, c.shown);
    }
}

TEST_F(ControllerTest, TheLastLifeShowsTheLosePanel) {
    Level l = level(2, [](StartPointScript& sp) { sp.life = 3; });
    run(3);
    // Given a speed so that the zero velocity checked after the loss can be told from a bus that
    // was standing anyway.
    l.bus.rb->setVelocity({0, 0, 4});
    std::vector<std::string> shown{l.panels.lives->text};
    for (int i = 0; i < 3; ++i) {
        // Checked before each hit, so a panel that opened on the first or second crash would be
        // caught.
        EXPECT_FALSE(l.panels.lose->activeSelf());
        hit(l);
        shown.push_back(l.panels.lives->text);
        // Just over the grace period, so the next hit costs a life again.
        run(2.1f);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0/3", "1/3", "2/3", "3/3"}));
    EXPECT_TRUE(l.panels.canvas->activeSelf());
    EXPECT_TRUE(l.panels.lose->activeSelf());
    EXPECT_TRUE(l.panels.loseContent->activeSelf());
    EXPECT_FALSE(l.panels.timeContent->activeSelf());
    EXPECT_EQ(l.bus.rb->velocity(), Vec3(0, 0, 0));
    EXPECT_TRUE(l.bus.sensor->mute);
    EXPECT_TRUE(l.sp->failed);
    EXPECT_TRUE(l.bus.vc->canControl) << "a loss does not take the bus away from the player";
}

TEST_F(ControllerTest, TheDeadlineLosesWithTheTimesUpContent) {
    Level l = level(2, [](StartPointScript& sp) { sp.time = 5; });
    frames(1);
    // The limit counts from the clock at set-up, one frame of 1/60 s in, and not from zero. The
    // deadline is therefore about 5.017 s: the clock is near 4.92 s after the first run below and
    // near 5.12 s after the second.
    EXPECT_NEAR(l.sp->endingTime, 5 + 1.0f / 60.0f, 1e-4);
    run(4.9f);
    EXPECT_FALSE(l.panels.lose->activeSelf());
    EXPECT_GT(l.sp->getRemainingTime(), 0);
    run(0.2f);
    EXPECT_TRUE(l.panels.lose->activeSelf());
    EXPECT_TRUE(logged("Suren bitti yavrum  "));
    EXPECT_TRUE(l.panels.timeContent->activeSelf());
    EXPECT_FALSE(l.panels.loseContent->activeSelf());
    EXPECT_LE(l.sp->getRemainingTime(), 0);
}

TEST_F(ControllerTest, ALevelWithoutLimitNeverTimesOut) {
    Level l = level();
    run(120);
    // An ending time of 0 means no limit; two minutes pass without a check being scheduled.
    EXPECT_EQ(l.sp->endingTime, 0);
    EXPECT_FALSE(l.sp->isInvoking("TimeOut"));
    EXPECT_FALSE(l.panels.lose->activeSelf());
}

TEST_F(ControllerTest, StopsAreServedInRouteOrderAndTheLastOneWins) {
    playing("5");
    Level l = level(3);
    // Past the one second after which the first stop is armed.
    run(1.1f);
    int gold = db().Gold();

    l.stops[1].obj->setActive(true);  // a stop that is not the armed one reports
    l.stops[1].script->setEnabled(true);
    // The stop is made to look ready first, so the report is refused for its place in the route
    // and not because the stop is off.
    l.stops[1].area->StopDetected();
    EXPECT_EQ(l.sp->busStopIndex, 0);
    EXPECT_TRUE(armed(l.stops[0]));
    l.stops[1].obj->setActive(false);

    l.stops[0].area->StopDetected();
    EXPECT_EQ(l.sp->busStopIndex, 1);
    EXPECT_FALSE(l.stops[0].obj->activeSelf());
    EXPECT_FALSE(l.stops[0].script->enabled());
    EXPECT_TRUE(l.stops[0].area->closed);
    EXPECT_TRUE(armed(l.stops[1]));

    // A late report from a stop already behind the bus must not advance the index a second time.
    l.stops[0].area->StopDetected();  // a served stop reports again
    EXPECT_EQ(l.sp->busStopIndex, 1);

    l.stops[1].area->StopDetected();
    l.stops[2].area->StopDetected();
    // With three stops the index ends at 2: the last stop wins the level instead of moving the
    // route on.
    EXPECT_EQ(l.sp->busStopIndex, 2);
    EXPECT_TRUE(l.panels.win->activeSelf());
    EXPECT_TRUE(l.panels.canvas->activeSelf());
    EXPECT_TRUE(armed(l.stops[2])) << "the last stop is neither disarmed nor hidden";
    EXPECT_EQ(db().Gold(), gold + 3000);
    EXPECT_EQ(l.panels.winGain->text, "3000");
    EXPECT_FALSE(l.bus.vc->canControl);
    EXPECT_TRUE(l.bus.sensor->mute);
    EXPECT_EQ(openLevels(), (std::vector<std::string>{"FunMap1", "6"}));
}

TEST_F(ControllerTest, TheWonMissionSetsTheMenuGroupAndOpensTheNextMission) {
    struct Case {
        const char* level;
        int mode;
        const char* next;
    };
    // The cases lie on both sides of the group borders: 20 and 21, then 35 and 36. The group set
    // is that of the mission just won, so winning 20 gives 1 although it opens 21.
    for (Case c : {Case{"1", 1, "2"}, Case{"20", 1, "21"}, Case{"21", 2, "22"}, Case{"35", 2, "36"},
                   Case{"36", 3, "37"}}) {
        SCOPED_TRACE(c.level);
        freshRun();
        playing(c.level);
        Level l = level(1);
        frames(1);
        l.sp->Win();
        EXPECT_EQ(game::GameConfigs::SetMode, c.mode);
        EXPECT_TRUE(db().CheckLevel(c.next));
    }
}

TEST_F(ControllerTest, TheLastMissionOpensNothing) {
    // The end of the mission list: the reward is still paid and the menu group still set, but
    // there is no following mission to append.
    playing("70");
    Level l = level(1);
    frames(1);
    int gold = db().Gold();
    l.sp->Win();
    EXPECT_EQ(db().Gold(), gold + 30000);
    EXPECT_EQ(game::GameConfigs::SetMode, 3);
    EXPECT_EQ(openLevels(), std::vector<std::string>{"FunMap1"}) << "FunMap1 is never opened by a win";
}

// The reward and the unlock are one change of the save: a failing write of the unlock leaves the gold
// unpaid too, in memory and on disk.
TEST_F(ControllerTest, AWinThatCannotBeSavedPaysNothingAndOpensNothing) {
    const std::string path = testing_support::uniqueTempPath("stopline-win", ".db");
    // Opens the file and makes it the engine's store. The Database instance is dropped so that the
    // next db() works on this store; the caller keeps the returned owner alive while it is in use.
    auto open = [&] {
        auto disk = engine::PreferenceStore::open(path).store;
        if (disk) {
            eng->provideExternal<engine::PreferenceStore>(*disk);
            game::Database::DestroyInstance();
        }
        return disk;
    };
    {
        auto disk = open();
        ASSERT_TRUE(disk);
        db();  // the first-run defaults, on disk
    }
    // The list holds one element, FunMap1 at index 0, so the unlock would be written at index 1.
    // Gold itself stays writable, which is what makes a half-saved win possible to detect.
    ASSERT_TRUE(testing_support::refuseWritesOf(path, "Levels_1"));  // the element the unlock appends
    {
        auto disk = open();
        ASSERT_TRUE(disk);
        // Read after the store was reopened, as the amount the failed win must leave in memory.
        const int gold = db().Gold();
        disk->setString("LoadingLevel", "5");
        Level l = level(1);
        frames(1);
        engine::log::clearHistory();
        l.sp->Win();
        EXPECT_TRUE(l.panels.win->activeSelf()) << "the player still sees the win";
        EXPECT_EQ(db().Gold(), gold);
        EXPECT_FALSE(db().CheckLevel("6"));
        EXPECT_TRUE(logged("rolled back"));
        EXPECT_TRUE(logged("the win could not be saved"));
        // The level goes first, then the fixture's own store and a new Database take over, so
        // nothing still uses the file's store when it closes at the end of this block.
        world.reset();
        eng->provideExternal<engine::PreferenceStore>(*store);
        game::Database::DestroyInstance();
    }
    // Opened afresh to read what reached the file: the 2000 gold and the single open level of a
    // first run.
    auto disk = open();
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->getInt("Gold"), 2000);
    EXPECT_EQ(disk->getInt("Levels_count"), 1);
    eng->provideExternal<engine::PreferenceStore>(*store);
    game::Database::DestroyInstance();
    // Closed before its files are removed, including the side files kept next to the save.
    disk.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// A child process wins mission after mission on a save on disk and is killed at a random moment; the save
// then holds each win's gold exactly when it holds the level that win unlocked.
TEST_F(ControllerTest, AKilledGameNeverKeepsAWinsGoldWithoutItsUnlock) {
    // A fixed seed repeats the same delays from run to run, though where in the child's work a
    // kill lands still depends on scheduling.
    std::mt19937 random(4711);
    size_t opened = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const std::string path = testing_support::uniqueTempPath("stopline-wins", ".db");
        // The child inherits the fixture as it stands and plays on its own copy; the save file is
        // what both processes share.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            engine::log::setStderr(false);
            auto disk = engine::PreferenceStore::open(path).store;
            if (!disk) _exit(2);
            eng->provideExternal<engine::PreferenceStore>(*disk);
            game::Database::DestroyInstance();
            // Winning Levels[i] opens Levels[i + 1], so the 68 wins stay inside the list and the
            // parent can recompute the gold by the same indices.
            for (int i = 0; i < 68; ++i) {
                disk->setString("LoadingLevel", game::GameConfigs::Levels[size_t(i)]);
                Level l = level(1);
                frames(1);
                l.sp->Win();
            }
            // Leaves at once, without running the test framework's teardown or exit handlers in
            // the child.
            _exit(0);
        }
        // Between 2 and 60 ms, so the kill may fall in the first-run set-up, between wins or
        // within a save. SIGKILL cannot be caught, so the child gets no chance to tidy up.
        usleep(std::uniform_int_distribution<useconds_t>(2000, 60000)(random));
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is really gone before the save is opened here.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        auto disk = engine::PreferenceStore::open(path).store;
        ASSERT_TRUE(disk);
        eng->provideExternal<engine::PreferenceStore>(*disk);
        // A kill before the first-run defaults were stored leaves nothing to compare, so such a
        // round is passed over.
        if (disk->getInt("DatabaseCreated") == 1) {
            // Starts from the first-run gold and adds reward i for each open Levels[i + 1]. With
            // Levels[1] and Levels[2] open it is 2000 + LevelReward[0] + LevelReward[1]; gold
            // without its unlock, or the reverse, breaks the equality.
            int expected = 2000;
            for (int i = 0; i < 68; ++i)
                if (db().CheckLevel(game::GameConfigs::Levels[size_t(i) + 1]))
                    expected += game::GameConfigs::LevelReward[size_t(i)];
            EXPECT_EQ(db().Gold(), expected) << db().Levels().size() << " levels open";
            // Less one for FunMap1, which is open from the start.
            opened += db().Levels().size() - 1;
        }
        game::Database::DestroyInstance();
        eng->provideExternal<engine::PreferenceStore>(*store);
        disk.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    }
    // Without this the test would pass even if no round ever reached a win.
    EXPECT_GT(opened, 0u) << "the kills came before any win";
}

// A hostile count in a valid save: a win reads the list within the catalogue's size, and does not abort.
TEST_F(ControllerTest, AWinOverAHugeStoredLevelCountPaysAndGoesOn) {
    // The count alone is false: one element is really stored, and FunMap1 is still found in it at
    // the end.
    store->setInt("Levels_count", INT_MAX);
    playing("3");
    Level l = level(1);
    frames(1);
    const int gold = db().Gold();
    l.sp->Win();
    EXPECT_EQ(db().Gold(), gold + 2000);
    EXPECT_TRUE(l.panels.win->activeSelf());
    EXPECT_EQ(store->getInt("Levels_count"), INT_MAX) << "a full list is left as it is";
    EXPECT_TRUE(db().CheckLevel("FunMap1"));
}

TEST_F(ControllerTest, WinningANonMissionPaysAndOpensNothing) {
    // Two free maps, an unknown name and no name at all; none of them is in the mission list.
    for (const char* name : {"FunMap3", "FunMap20", "no such level", ""}) {
        SCOPED_TRACE(name);
        freshRun();
        playing(name);
        Level l = level(1);
        frames(1);
        int gold = db().Gold();
        l.sp->Lose();
        // A skip pays no gold even for a mission, so the telling value is the displayed gain: 0
        // here, where a skipped mission shows its full reward.
        l.sp->SkipLevel();
        EXPECT_TRUE(l.panels.win->activeSelf());
        EXPECT_EQ(l.panels.winGain->text, "0");
        EXPECT_EQ(db().Gold(), gold);
        EXPECT_EQ(openLevels(), std::vector<std::string>{"FunMap1"});
        EXPECT_EQ(game::GameConfigs::SetMode, 0);
    }
}

TEST_F(ControllerTest, ASkipPaysNothingButShowsTheRewardAndOpensTheNextLevel) {
    playing("12");
    Level l = level(2, [](StartPointScript& sp) { sp.life = 1; });
    run(3);
    hit(l);
    ASSERT_TRUE(l.panels.lose->activeSelf());
    int gold = db().Gold();
    l.sp->SkipLevel();
    EXPECT_FALSE(l.panels.lose->activeSelf());
    EXPECT_TRUE(l.panels.win->activeSelf());
    EXPECT_EQ(db().Gold(), gold);
    EXPECT_EQ(l.panels.winGain->text, "6500");
    EXPECT_TRUE(db().CheckLevel("13"));
    // The skip mark is cleared once the skip is done. If it stayed set, the win below would be
    // treated as another skip and pay nothing.
    EXPECT_FALSE(l.sp->skipping);
    l.sp->Win();  // a later win of the same level pays again
    EXPECT_EQ(db().Gold(), gold + 6500);
}

TEST_F(ControllerTest, AResumeAfterACrashMovesTheRunningDeadline) {
    Level l = level(2, [](StartPointScript& sp) {
        sp.life = 1;
        sp.time = 100;
    });
    run(3);
    hit(l);
    ASSERT_TRUE(l.panels.lose->activeSelf());
    EXPECT_TRUE(l.sp->failed);
    // Taken at the loss so that the resume can be measured against the old deadline and not
    // against the current clock.
    float deadline = l.sp->endingTime;
    float before = l.sp->getRemainingTime();
    // A resume can come from the paused state, and with the scale left at 0 game time would stand
    // still, so ResetGame must put it back to 1.
    eng->time().setTimeScale(0);  // the pause menu
    l.sp->ResetGame();
    EXPECT_EQ(eng->time().timeScale(), 1);
    EXPECT_FALSE(l.panels.lose->activeSelf());
    EXPECT_EQ(l.panels.lives->text, "0/1");
    EXPECT_FALSE(l.bus.sensor->mute);
    EXPECT_TRUE(l.sp->failed) << "the loss advert is asked for once per level scene";
    EXPECT_FLOAT_EQ(l.sp->endingTime, deadline + 30);
    EXPECT_NEAR(l.sp->getRemainingTime(), before + 30, 1e-3);
    // Stops half a second short of the moved deadline, which proves that the check scheduled for
    // the old one no longer ends the level.
    run(l.sp->getRemainingTime() - 0.5f);
    EXPECT_FALSE(l.panels.lose->activeSelf());
    run(1);
    EXPECT_TRUE(l.panels.lose->activeSelf());
    EXPECT_TRUE(l.panels.timeContent->activeSelf());
}

TEST_F(ControllerTest, AResumeAfterTheDeadlineGivesThirtySecondsFromTheOldDeadline) {
    Level l = level(2, [](StartPointScript& sp) { sp.time = 5; });
    run(6);
    ASSERT_TRUE(l.panels.lose->activeSelf());
    float deadline = l.sp->endingTime;
    l.sp->ResetGame();
    EXPECT_FLOAT_EQ(l.sp->endingTime, deadline + 30);
    // The deadline moves from about 5.02 s to 35.02 s, but the resume at 6 s schedules its check
    // for 36 s. At 35.8 s the time is already up and the panel still closed; at 36.2 s the check
    // has run.
    run(29.8f);
    EXPECT_FALSE(l.panels.lose->activeSelf());
    run(0.4f);
    EXPECT_TRUE(l.panels.lose->activeSelf()) << "the check 30 s after the resume finds the deadline passed";
}

TEST_F(ControllerTest, AResumeWithoutLimitAddsNoTime) {
    Level l = level(2, [](StartPointScript& sp) { sp.life = 2; });
    run(3);
    hit(l);
    // Outside the grace period, so the second hit takes the second and last life.
    run(2.5f);
    hit(l);
    ASSERT_TRUE(l.panels.lose->activeSelf());
    l.sp->ResetGame();
    // The 30 seconds of a resume must not be added to 0, since that would turn a level without a
    // limit into one with a deadline.
    EXPECT_EQ(l.sp->endingTime, 0);
    EXPECT_FALSE(l.sp->isInvoking("TimeOut"));
    EXPECT_EQ(l.sp->life, 2);
    EXPECT_EQ(l.panels.lives->text, "0/2");
}

TEST_F(ControllerTest, AWonLevelIgnoresItsPendingDeadline) {
    playing("3");
    Level l = level(1, [](StartPointScript& sp) { sp.time = 10; });
    run(2);
    l.stops[0].area->StopDetected();
    ASSERT_TRUE(l.panels.win->activeSelf());
    // Runs well past the 10 s limit, whose check was scheduled before the win.
    run(20);
    EXPECT_FALSE(l.panels.lose->activeSelf());
}

TEST_F(ControllerTest, AWonLevelIgnoresLaterCollisionsAndDeadlyObstacles) {
    playing("3");
    Level l = level(1, [](StartPointScript& sp) { sp.life = 1; });
    run(2);
    l.stops[0].area->StopDetected();
    ASSERT_TRUE(l.panels.win->activeSelf());
    // Called directly on the controller, so no grace period in between can hide a fault. With a
    // single life, one counted collision would be a loss.
    l.sp->collide();
    l.sp->Lose();
    EXPECT_FALSE(l.panels.lose->activeSelf());
    EXPECT_EQ(l.sp->life, 1);
}

// Lost is left only by a resume or a skip: driving on behind the lose panel serves nothing, pays
// nothing and opens nothing, whether the level was lost by crashes or by the deadline.
TEST_F(ControllerTest, ALostLevelServesNoStopUntilItIsResumed) {
    struct Case {
        const char* name;
        bool freeMap;
        bool byTime;
    };
    for (Case c : {Case{"mission, crashed", false, false}, Case{"mission, timed out", false, true},
                   Case{"free map, crashed", true, false}}) {
        SCOPED_TRACE(c.name);
        freshRun();
        playing(c.freeMap ? "FunMap2" : "12");
        // The mission has one stop, so serving it would win at once; the free map has two, so
        // serving one would move the index to 1. A timed case has no lives and a 2 s limit, a
        // crash case one life and no limit.
        Level l = level(c.freeMap ? 2 : 1, [&](StartPointScript& sp) {
            sp.isFreeMap = c.freeMap;
            sp.gain = c.freeMap ? 50 : 0;
            sp.life = c.byTime ? 0 : 1;
            sp.time = c.byTime ? 2.0f : 0.0f;
        });
        // Covers both the arming of the first stop after a second and the 2 s limit of the timed
        // case.
        run(3);
        if (!c.byTime) hit(l);
        ASSERT_TRUE(l.panels.lose->activeSelf());
        int gold = db().Gold();
        const Stop& stop = l.stops[0];
        ASSERT_TRUE(armed(stop));

        // Reported behind the lose panel: index, stop, gold, gain and unlock must stay as they
        // were.
        stop.area->StopDetected();
        EXPECT_EQ(l.sp->busStopIndex, 0);
        EXPECT_TRUE(armed(stop)) << "the stop waits for the resume";
        EXPECT_FALSE(l.panels.win->activeSelf());
        EXPECT_EQ(db().Gold(), gold);
        EXPECT_EQ(l.sp->gain, 0);
        EXPECT_FALSE(db().CheckLevel("13"));

        // The same stop then counts without being armed anew, which shows that the earlier report
        // did not use it up.
        l.sp->ResetGame();
        stop.area->StopDetected();
        if (c.freeMap) {
            EXPECT_EQ(l.sp->busStopIndex, 1);
            EXPECT_EQ(db().Gold(), gold + 50);
        } else {
            EXPECT_TRUE(l.panels.win->activeSelf());
            EXPECT_EQ(db().Gold(), gold + 6500);
            EXPECT_TRUE(db().CheckLevel("13"));
        }
    }
}

// The bus stands still in the last stop after the win, so the stop may be detected again.
TEST_F(ControllerTest, TheLastStopDetectedAgainAfterTheWinPaysNothingMore) {
    freshRun();
    playing("12");
    Level l = level(1);
    run(3);
    int gold = db().Gold();
    const Stop& stop = l.stops[0];
    ASSERT_TRUE(armed(stop));
    stop.area->StopDetected();
    ASSERT_TRUE(l.panels.win->activeSelf());
    EXPECT_EQ(db().Gold(), gold + 6500);
    // Repeated at once and again a second later, so neither an immediate nor a delayed second
    // report can pay.
    stop.area->StopDetected();
    run(1);
    stop.area->StopDetected();
    EXPECT_EQ(db().Gold(), gold + 6500) << "the win is paid once";
}

TEST_F(ControllerTest, AFreeMapPaysEveryStopAndMovesTheDeadline) {
    db().GoldRate(2);
    playing("FunMap2");
    Level l = level(3, [](StartPointScript& sp) {
        sp.isFreeMap = true;
        sp.gain = 50;
        sp.timeGain = 20;
        sp.time = 100;
    });
    frames(1);
    // Set-up moves the configured pay per stop to firstGain and sets gain to 0, from where gain
    // serves as the running total of the map.
    EXPECT_EQ(l.sp->firstGain, 50);
    EXPECT_EQ(l.sp->gain, 0);
    run(1.1f);
    int gold = db().Gold();
    // Four servings on three stops, so at least one stop has to be armed again after being served.
    // The index is read anew each time, as the test does not assume which stop comes next.
    for (int served = 1; served <= 4; ++served) {
        int index = l.sp->busStopIndex;
        float deadline = l.sp->endingTime;
        const Stop& stop = l.stops[size_t(index)];
        stop.area->StopDetected();
        EXPECT_NE(l.sp->busStopIndex, index) << "the next stop is never the one just served";
        EXPECT_NEAR(l.sp->endingTime, deadline + 20, 1e-3);
        EXPECT_EQ(l.sp->gain, 50 * served);
        // Gold grows by 50 times the gold rate of 2, hence 100 a stop, while gain counts the plain
        // 50.
        EXPECT_EQ(db().Gold(), gold + 100 * served);
        EXPECT_FALSE(stop.obj->activeSelf());
        EXPECT_TRUE(armed(l.stops[size_t(l.sp->busStopIndex)]));
        run(1);
    }
    EXPECT_FALSE(l.panels.win->activeSelf());
    l.sp->Lose();
    // Four stops at 50: the lose panel shows the total before the gold rate, not the 400 gold that
    // was paid.
    EXPECT_EQ(l.panels.loseGain->text, "200");
}

TEST_F(ControllerTest, AFreeMapWithoutLimitStaysWithoutLimit) {
    Level l = level(2, [](StartPointScript& sp) {
        sp.isFreeMap = true;
        sp.gain = 50;
        // Set although there is no limit: neither these 20 s for a stop nor the 30 s of a resume
        // may create a deadline.
        sp.timeGain = 20;
        sp.life = 1;
    });
    run(1.1f);
    l.stops[0].area->StopDetected();
    EXPECT_EQ(l.sp->endingTime, 0);
    EXPECT_EQ(l.sp->gain, 50);
    run(3);
    hit(l);
    ASSERT_TRUE(l.panels.lose->activeSelf());
    l.sp->ResetGame();
    // Twice the 30 s a resume would grant, so a deadline made by mistake would have fired.
    run(60);
    EXPECT_FALSE(l.panels.lose->activeSelf());
}

TEST_F(ControllerTest, AFreeMapOfOneStopArmsItAgain) {
    Level l = level(1, [](StartPointScript& sp) {
        sp.isFreeMap = true;
        sp.gain = 10;
    });
    run(1.1f);
    l.stops[0].area->StopDetected();
    // With one stop the rule against repeating the stop just served cannot hold, so the index
    // stays 0 and the stop is opened again.
    EXPECT_EQ(l.sp->busStopIndex, 0);
    EXPECT_TRUE(armed(l.stops[0]));
    EXPECT_EQ(l.sp->gain, 10);
}

// The arrow floats high above the bus, as the follow camera carries it; whether it shows is judged from
// the bus, along the ground, so the arrow's height does not keep it shown beside the stop.
TEST_F(ControllerTest, TheArrowPointsAtTheArmedStopUntilTheBusIsNear) {
    Level l = level(2);
    run(1.1f);
    // Left on, it would move the camera, and the arrow with it, away from the position set below.
    l.panels.camera->getComponent<engine::FollowCamera>()->setEnabled(false);  // hold the arrow still
    Vec3 bus = l.bus.root->transform().position();
    l.panels.camera->transform().setPosition(bus + Vec3{0, 6, -3});  // the arrow 6 m straight above the bus
    l.panels.camera->transform().setEulerAngles({0, 0, 0});
    struct Case {
        Vec3 offset;  // of the armed stop from the bus
        bool shown;
        float yaw;
    };
    // The limit lies between 4.9 and 5.1 m, and (3, 0, 3) is about 4.2 m away and so hidden. Yaw
    // counts from +Z towards +X: a stop at +X gives 90, one at -Z 180, and (-20, 0, 20) gives 315.
    // The last case shows that a hidden arrow comes back.
    for (Case c : {Case{{30, 0, 0}, true, 90}, Case{{4.9f, 0, 0}, false, 0}, Case{{0, 0, -5.1f}, true, 180},
                   Case{{-20, 0, 20}, true, 315}, Case{{3, 0, 3}, false, 0}, Case{{0, 0, 2}, false, 0},
                   Case{{5.5f, 0, 0}, true, 90}}) {
        SCOPED_TRACE(c.offset.x + c.offset.z);
        l.stops[0].obj->transform().setPosition(bus + c.offset);
        frames(1);
        EXPECT_EQ(l.panels.arrow->activeSelf(), c.shown);
        if (c.shown) {
            EXPECT_NEAR(l.panels.arrow->transform().eulerAngles().y, c.yaw, 1e-2);
        }
    }
}

TEST_F(ControllerTest, StartEngineStartsTheBus) {
    Level l = level();
    frames(1);
    // Set-up leaves the engine off; starting it is a separate call.
    EXPECT_FALSE(l.bus.vc->engineRunning);
    l.sp->StartEngine();
    EXPECT_TRUE(l.bus.vc->engineRunning);
}

// ---------------------------------------------------------------- whole levels, driven headless

// A straight street along +Z: the bus starts at the origin facing +Z, the stops stand across the street
// (area yaw 90) at z = 40 and z = 90. The scripted driver keeps to a speed it can brake away before the
// stop's centre; the stop's area brings the bus to a standstill.
class DrivenLevelTest : public level_support::LevelTest {
protected:
    // The end state of one drive, copied out as plain values so that two runs can be compared
    // after the first level is gone.
    struct Outcome {
        bool won = false;
        float winTime = 0;
        Vec3 finalPosition;
        float finalYaw = 0;
        int gold = 0;
    };

    Outcome drive() {
        physics();
        playing("4");
        Panels p = makePanels();
        Bus bus = makeBus({0, 0, 0}, 0);
        // The second stop is half a metre to the side, so the driver has to steer as well as
        // brake.
        std::vector<Stop> stops{makeStop("StopA", {0, 0, 40}), makeStop("StopB", {0.5f, 0, 90})};
        StartPointScript* sp = makeController(p, stops, {0, 0, 0}, 0);
        sp->SpawnBus = false;
        sp->bus = bus.root;
        sp->life = 3;
        sp->time = 120;
        activate(bus.root);
        for (auto& s : stops) activate(s.obj);
        activate(&sp->gameObject());

        // The input script is not removed when drive() returns, so it holds references that it can
        // test for null instead of bare pointers.
        engine::Ref<StartPointScript> controller(sp);
        engine::Ref<engine::Rigidbody> body(bus.rb);
        engine::Input::of(*eng).setScript([controller, body](engine::Input& in, float) {
            // Both axes are released first, so the early returns below leave the bus without
            // steering or pedal.
            in.setAxis("Vertical", 0);
            in.setAxis("Horizontal", 0);
            StartPointScript* c = controller.get();
            engine::Rigidbody* rb = body.get();
            if (!c || !rb) return;
            GameObject* stop = c->busStops[size_t(c->busStopIndex)].get();
            // No target until the controller has armed the stop, which takes a second at the
            // start.
            if (!stop || !stop->activeInHierarchy()) return;
            Vec3 to = stop->transform().position() - rb->position();
            float speed = rb->velocity().length();
            // Aim at the stop while it is ahead; near it the heading is held.
            if (to.z > 6) {
                // Steering is proportional: 10 degrees off gives half lock, 20 or more gives full
                // lock.
                float heading = engine::deltaAngle(rb->yaw(), engine::yawOf(to));
                in.setAxis("Horizontal", std::clamp(heading / 20.0f, -1.0f, 1.0f));
            }
            // A speed that can still be braked away before the stop's centre.
            float wanted = std::min(12.0f, std::sqrt(std::max(to.z - 0.5f, 0.0f) * 3.0f));
            // The wanted speed is the root of three times the distance left, which corresponds to
            // braking at 1.5 m/s². At 12.5 m it is sqrt(12 * 3) = 6 m/s, so a bus doing 7 gets a
            // pedal of -0.5; a difference of 2 m/s or more gives the full pedal.
            float pedal = std::clamp((wanted - speed) * 0.5f, -1.0f, 1.0f);
            if (pedal < 0 && speed < 0.5f) pedal = 0;  // braking at a standstill would engage reverse
            in.setAxis("Vertical", pedal);
        });

        // Lets the set-up take over the bus before its engine is started.
        frames(1, 0.02f);
        sp->StartEngine();
        Outcome o;
        // At most 4500 frames of 0.02 s, which is 90 s and below the 120 s limit, so a driver that
        // gets stuck ends as not won and not as timed out.
        for (int frame = 0; frame < 50 * 90 && !o.won; ++frame) {
            eng->frame(0.02f);
            if (p.win->activeInHierarchy()) {
                o.won = true;
                o.winTime = clock();
            }
        }
        EXPECT_FALSE(p.lose->activeSelf());
        o.finalPosition = bus.rb->position();
        o.finalYaw = bus.rb->yaw();
        o.gold = db().Gold();
        return o;
    }
};

TEST_F(DrivenLevelTest, ADrivenBusServesBothStopsAndWins) {
    // Read before drive(), since the Outcome holds the gold after the win.
    int gold = db().Gold();
    Outcome o = drive();
    std::printf("win %f at %f %f %f\n", o.winTime, o.finalPosition.x, o.finalPosition.y, o.finalPosition.z);
    ASSERT_TRUE(o.won);
    // Mission 4 pays 2500 and opens 5.
    EXPECT_EQ(o.gold, gold + 2500);
    EXPECT_NEAR(o.finalPosition.z, 90, 3.0) << "standing in the last stop's window";
    EXPECT_NEAR(o.finalPosition.x, 0.5, 1.5);
    EXPECT_TRUE(db().CheckLevel("5"));
}

TEST_F(DrivenLevelTest, TheSameLevelAndInputsGiveTheSameRun) {
    Outcome first = drive();
    // Resets what the first drive left behind, so that both start from the same state.
    freshRun();
    Outcome second = drive();
    ASSERT_TRUE(first.won);
    // Compared exactly and without a tolerance: with a fixed step and the same scripted driver,
    // any difference means that something outside the inputs affects the run. A second drive that
    // did not win would have a win time of 0 and fail here.
    EXPECT_EQ(first.winTime, second.winTime);
    EXPECT_EQ(first.finalPosition, second.finalPosition);
    EXPECT_EQ(first.finalYaw, second.finalYaw);
}

}  // namespace
