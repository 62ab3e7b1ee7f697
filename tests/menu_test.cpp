// The menu's behaviours on the shipped menu scene, in one process: panel switches and their delays,
// the steering mode carried into the level, the daily streak by the local clock, the group panel after
// the in-level Next, and the scrolling level grids.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/menus/LevelOpen.h"
#include "game/menus/MenuController.h"
#include "game/rewards/DailyRewardSystem.h"
#include "game_fixture.h"
#include "platform/input/input.h"
#include "platform/input/mobile_input.h"
#include "platform/os/clock.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

// Fixture that runs the shipped menu scene with a real UI and physics world. Taps go through hit
// testing and the input system, so a button that is covered, hidden or off the screen fails the
// test instead of being called directly.
class MenuTest : public testing_support::GameTest {
protected:
    // Holds one pending tap. tap() stores the point in `at`, and the next frame's start sends
    // pointer position, press and release together, so a tap never spans frames.
    struct LateTap : engine::EngineSystem {
        engine::Engine* e = nullptr;
        std::optional<engine::Vec2> at;
        void onFrameStart() override {
            if (!at) return;
            engine::Input::of(*e).setPointer(*at);
            engine::Input::of(*e).setPointerButton(true);
            engine::Input::of(*e).setPointerButton(false);
            // Makes the tap a one-shot. The scan in tap() also runs only while `at` is empty, so a
            // leftover point would stop the next search and stand in for its result.
            at.reset();
        }
    };
    void SetUp() override {
        std::string tests = testing_support::testDataDir();
        // The asset root is found by cutting the test data path at its last "/tests/":
        // "/x/tests/data" gives "/x/assets".
        start(tests.substr(0, tests.rfind("/tests/")) + "/assets");
        game::Database::Instance();
        // A returning player: the consent given, the first-run screen seen.
        store->setInt("PolicyAgreed", 1);
        game::Database::Instance().first(false);
        physics = std::make_unique<engine::PhysicsWorld>(*eng);
        ui = std::make_unique<engine::UiSystem>(*eng, engine::Vec2{1280, 720});
        eng->addSystem(ui.get());
        late.e = eng.get();
        eng->addSystem(&late);
    }
    void TearDown() override {
        // The steering mode and SetMode are static and outlive the engine, so the values some
        // tests change are put back before the next test starts.
        engine::MobileInput::setMode(2);
        game::GameConfigs::SetMode = 0;
        // Whatever was built on the engine is detached or destroyed before stop() ends it; `late`
        // is a plain member, so only its registration has to go.
        eng->removeSystem(&late);
        ui.reset();
        physics.reset();
        stop();
    }
    void load(const std::string& scene) {
        eng->loadScene(scene);
        // A frame of zero length runs before the check, so the scene is active without any game
        // time having passed.
        eng->frame(0);
        ASSERT_EQ(eng->activeScene().name(), scene);
    }
    engine::GameObject* obj(const std::string& name) { return eng->find(name); }
    // False both for an inactive object and for a name that is not found, so an EXPECT_FALSE on a
    // misspelt name would pass unnoticed.
    bool shown(const std::string& name) {
        auto* o = obj(name);
        return o && o->activeInHierarchy();
    }
    void tap(const std::string& name) {
        engine::GameObject* o = obj(name);
        ASSERT_NE(o, nullptr) << name;
        auto* b = o->getComponent<engine::Button>();
        ASSERT_NE(b, nullptr) << name;
        // Scans the screen every 6 pixels from (4, 4) for the first point whose hit test returns
        // this very button. Both loops stop once a point is stored. The bounds must match the size
        // given to UiSystem in SetUp.
        for (float y = 4; y < 720 && !late.at; y += 6)
            for (float x = 4; x < 1280 && !late.at; x += 6)
                if (engine::hitTestButton(*eng, {x, y}, ui->screenSize()) == b) late.at = engine::Vec2{x, y};
        ASSERT_TRUE(late.at) << name << " cannot be hit";
        // The first frame delivers the stored tap; the second lets its effects show before the
        // caller looks.
        frames(2);
    }
    // Menu start, the daily reward collected, the main panel showing.
    void openMenu() {
        load("0-MENU");
        frames(30);
        if (shown("DailyReward")) {
            // Only the day that can be collected is interactable, so the loop taps that one and
            // stops. When no reward is due the panel is hidden and this is skipped.
            for (int d = 1; d <= 5; ++d)
                if (auto* b = obj("Day" + std::to_string(d))->getComponent<engine::Button>();
                    b->interactable) {
                    tap("Day" + std::to_string(d));
                    break;
                }
        }
        ASSERT_TRUE(shown("MainMenu"));
    }
    std::unique_ptr<engine::PhysicsWorld> physics;
    std::unique_ptr<engine::UiSystem> ui;
    LateTap late;
};

TEST_F(MenuTest, ASwitchHidesEveryPanelAndShowsTheTargetWhenTheCameraHasArrived) {
    openMenu();
    auto* menu = obj("Menu")->getComponent<game::MenuController>();
    tap("Play");
    EXPECT_FALSE(shown("MainMenu"));
    EXPECT_FALSE(shown("LevelMenu"));  // the camera is on its way
    // The delay is in seconds and is turned into frames at 60 a second, with two to spare.
    frames(int(menu->levelOpenTime * 60) + 2);
    EXPECT_TRUE(shown("LevelMenu"));
    EXPECT_EQ(obj("Main Camera")->getComponent<engine::Animator>()->currentState(), "Level");

    // Two switches inside the first one's delay: both shows open the later switch's panel.
    menu->OpenGarajMenu();
    frames(10);
    menu->ReturnMainMenuDirectly();
    // Counted from the second switch, so the garage switch made ten frames earlier has also run
    // out its delay by the checks below.
    frames(int(menu->garajOpenTime * 60) + 2);
    EXPECT_TRUE(shown("MainMenu"));
    EXPECT_FALSE(shown("GarajMenu"));
    EXPECT_FALSE(shown("LevelMenu"));
}

TEST_F(MenuTest, TheSteeringModeChosenInTheOptionsIsTheOneTheBusDrivesBy) {
    openMenu();
    tap("Options");
    tap("TabDriving");
    tap("Input0");
    EXPECT_EQ(engine::MobileInput::mode(), 0);
    frames(1);
    EXPECT_TRUE(shown("Input0/Selected") || obj("Input0")->findChild("Selected")->activeSelf());
    EXPECT_FALSE(obj("Input2")->findChild("Selected")->activeSelf());
    tap("Back");

    // The level scene is shared by many levels, so the stored LoadingLevel has to be set before
    // the load.
    store->setString("LoadingLevel", "1");
    load("1-ASIL BOLUM");
    frames(3);
    auto* bus = eng->findObjectOfType<engine::VehicleController>();
    ASSERT_NE(bus, nullptr);
    bus->engineRunning = true;
    engine::Input& in = engine::Input::of(*eng);
    // The wheel is not the chosen control: it steers nothing; the touch pads do.
    in.setAxis("SteeringWheel", 1.0f);
    frames(40);
    EXPECT_NEAR(bus->steering(), 0.0f, 1e-4f);
    // The wheel is released first, so the steering measured next can come only from the touch pad.
    in.setAxis("SteeringWheel", 0.0f);
    in.setAxis("SteerRight", 1.0f);
    frames(40);
    EXPECT_GT(bus->steering(), 0.5f);
}

TEST_F(MenuTest, TheDailyStreakPaysOnePrizeADayAndStartsOverAfterAMissedDay) {
    auto& clock = static_cast<engine::FixedLocalClock&>(eng->service<engine::LocalClock>());
    game::Database& db = game::Database::Instance();
    struct Step {
        // Relative to the previous start, not to the first. The rows below fall on days 0, 0, 1,
        // 2, 1, 2, 3, 4, 5, 6 and 9, so the last one comes after two missed days.
        int daysLater;  // clock move before this menu start
        int gold;       // gold paid at this start
        bool panel;     // the reward panel stays up
        // The one button that may be interactable; "" matches no button, so all five must be off.
        const char* lit;
    };
    const Step steps[] = {
        {0, 250, true, "Day1"}, {0, 0, false, ""},       {1, 500, true, "Day2"},
        {1, 750, true, "Day3"}, {-1, 500, true, "Day2"},  // the clock set back pays the earlier day again
        {1, 750, true, "Day3"}, {1, 1000, true, "Day4"}, {1, 0, true, "Day5"},  // day 5: the bus
        {1, 0, false, ""},                                                      // day 6: nothing
        {1, 250, true, "Day1"}, {3, 250, true, "Day1"},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("start " + std::to_string(n++));
        clock.advanceDays(s.daysLater);
        // The prize is paid by the menu's start and not by the tap on the day, so the gold is read
        // on either side of the load.
        int before = db.Gold();
        load("0-MENU");
        frames(2);
        EXPECT_EQ(db.Gold() - before, s.gold);
        EXPECT_EQ(shown("DailyReward"), s.panel);
        auto* reward = eng->findObjectOfType<game::DailyRewardSystem>(true);
        ASSERT_NE(reward, nullptr);
        ASSERT_EQ(reward->buttons.size(), 5u);
        for (auto& b : reward->buttons) {
            const std::string& day = b->gameObject().name;
            EXPECT_EQ(b->interactable, day == s.lit) << day;
        }
        if (s.panel) {
            EXPECT_EQ(db.DailyRewardGiven(), game::Database::Today());
        }
    }
    EXPECT_TRUE(db.CheckBus("bmw"));
}

TEST_F(MenuTest, AfterTheInLevelNextTheMenuOpensTheGroupOfTheLastLevelScrolledToIt) {
    struct Case {
        int mode;
        float modeLevel;
        const char* group;  // "" : every group hidden
        float timeValue;
    };
    const Case cases[] = {{1, 12, "Starter", 0}, {2, 27, "Timed", 0.4f}, {3, 36, "Hard", 0}, {0, 5, "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // Set again for each case, because opening the level menu moves it on to 11.
        store->setInt("Nxt1", 10);
        store->setFloat("ModeLevel", c.modeLevel);
        game::GameConfigs::SetMode = c.mode;
        openMenu();
        tap("Play");
        frames(70);
        ASSERT_TRUE(shown("LevelMenu"));
        EXPECT_EQ(store->getInt("Nxt1"), 11);
        auto* open = eng->findObjectOfType<game::LevelOpen>();
        ASSERT_NE(open, nullptr);
        for (auto* g : {open->Starter.get(), open->Time.get(), open->Hard.get(), open->Hardcore.get()})
            EXPECT_EQ(g->activeSelf(), g->name == c.group) << g->name;
        if (c.mode == 2) {
            EXPECT_FLOAT_EQ(obj("Timed")
                                ->findChild("Panel")
                                ->findChild("Grid")
                                ->findChild("Bar")
                                ->getComponent<engine::Scrollbar>()
                                ->value(),
                            c.timeValue);
        }
    }
}

TEST_F(MenuTest, ALevelGridScrollsInWholeRowsAndHidesWhatLiesOutsideIt) {
    // Every starter mission is opened, so Level15 can be entered at the end.
    for (int n = 1; n <= 20; ++n) game::Database::Instance().addLevel(std::to_string(n));
    openMenu();
    tap("Play");
    frames(70);
    engine::GameObject* grid = obj("Starter")->findChild("Panel")->findChild("Grid");
    auto* view = grid->getComponent<engine::ScrollView>();
    auto* bar = grid->findChild("Bar")->getComponent<engine::Scrollbar>();
    EXPECT_TRUE(shown("Level15"));
    EXPECT_FALSE(shown("Level16"));  // the fourth row is below the window
    // Five missions to a row and three rows in view: the top shows 1 to 15, and the end of the bar
    // shows 6 to 20, exactly one row further.
    bar->setValue(1.0f);
    frames(1);
    EXPECT_FALSE(shown("Level5"));
    EXPECT_TRUE(shown("Level6"));
    EXPECT_TRUE(shown("Level20"));
    EXPECT_FLOAT_EQ(view->scrolled(), view->step);
    // The whole travel is one row, so 0.3 is 0.3 of a row and rounds to none.
    bar->setValue(0.3f);  // nearer the top than one row: snaps back
    frames(1);
    EXPECT_FLOAT_EQ(view->scrolled(), 0.0f);
    EXPECT_TRUE(shown("Level1"));
    tap("Level15");
    frames(2);
    EXPECT_EQ(store->getString("LoadingLevel"), "15");
}

}  // namespace
