// Start-up and loading: the splash forms, the loading scene and panel, the level-list scrollbar and
// the consent panel.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "game/data/GameConfigs.h"
#include "game/flow/LoadScene.h"
#include "game/flow/LoadingScript.h"
#include "game/flow/PrivacyPolicy.h"
#include "game/flow/Slider_variation.h"
#include "game/flow/Splashscene.h"
#include "game_fixture.h"
#include "platform/ads/video_ads.h"
#include "platform/core/register.h"
#include "platform/input/input.h"
#include "platform/os/links.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/button.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

// The loading scene's target is shared by the whole process: a test that sets it puts back what it
// found, so that a later test still sees the value the game starts with.
struct SceneNameGuard {
    // Copied when the guard is constructed, so the guard must be declared before the test assigns
    // SceneName.
    std::string saved = game::LoadScene::SceneName;
    ~SceneNameGuard() { game::LoadScene::SceneName = saved; }
};

class FlowTest : public testing_support::GameTest {
protected:
    std::vector<std::string> activated;
    // Observes the current engine only. After restart() it has to be called again, and the names
    // gathered so far stay in the list until a test clears them.
    void watchScenes() {
        eng->onSceneActivated([this](engine::Scene& s) { activated.push_back(s.name()); });
    }
    // The frame has zero length, so the switch happens without using up time on the new scene's
    // timers. The ASSERT leaves only this helper, and the calling test goes on after a failure.
    void load(const std::string& scene) {
        eng->loadScene(scene);
        eng->frame(0);  // the switch happens at the end of this frame
        ASSERT_EQ(eng->activeScene().name(), scene);
    }
};

TEST_F(FlowTest, SplashTimerLoadsListPositionOneAfterFourSeconds) {
    watchScenes();
    load("Start");
    // 3.9 s and then 0.2 s more bracket the four-second timer: nothing at 3.9, switched by 4.1.
    eng->runFor(3.9f, 0.02f);
    EXPECT_EQ(eng->activeScene().name(), "Start");
    eng->runFor(0.2f, 0.02f);
    EXPECT_EQ(eng->activeScene().name(), "Next");
    // Position counts from zero, so index 1 is the second scene of the list.
    EXPECT_EQ(eng->activeScene().buildIndex(), 1);
}

TEST_F(FlowTest, SplashPanelWaitsThreeSecondsOfGameTime) {
    load("StartPanel");
    // With a time scale of 0, ten seconds of frames add nothing to the game clock. The wait must
    // therefore still have its full three seconds to go, and 2.9 + 0.2 brackets them.
    eng->time().setTimeScale(0);
    eng->runFor(10.0f, 0.02f);  // the game clock stands still
    EXPECT_EQ(eng->activeScene().name(), "StartPanel");
    eng->time().setTimeScale(1);
    eng->runFor(2.9f, 0.02f);
    EXPECT_EQ(eng->activeScene().name(), "StartPanel");
    eng->runFor(0.2f, 0.02f);
    EXPECT_EQ(eng->activeScene().name(), "Next");
}

// Reads the loading widgets after the tasks of each frame, before a switch can free them.
class LoadingProbe : public engine::Behaviour {
    ENGINE_COMPONENT(LoadingProbe)
public:
    engine::Ref<engine::Text> percent;
    engine::Ref<engine::Slider> slider;
    engine::Ref<engine::GameObject> caption;
    // The samples are static because the probe is freed with the loading scene, while the test
    // reads them after the switch. They also outlive the test, so whoever uses the probe clears
    // them first.
    static inline std::vector<std::string> texts;
    static inline std::vector<float> values;
    static inline std::vector<bool> captionShown;
    void onLateUpdate() override {
        texts.push_back(percent->text);
        values.push_back(slider->value());
        captionShown.push_back(caption->activeSelf());
    }
};
ENGINE_REGISTER(LoadingProbe, "TestLoadingProbe", "") {}

TEST_F(FlowTest, LoadingSceneShowsProgressAndSwitchesAtNinetyPercent) {
    SceneNameGuard guard;
    game::LoadScene::SceneName = "Target";
    watchScenes();
    load("Loading");
    // Created in the loading scene, which is active at this point, and so freed along with the
    // widgets it reads.
    auto* probe = eng->createObject("Probe")->addComponent<LoadingProbe>();
    probe->percent = eng->find("Percent")->getComponent<engine::Text>();
    probe->slider = eng->find("Slider")->getComponent<engine::Slider>();
    probe->caption = eng->find("Caption");
    LoadingProbe::texts.clear();
    LoadingProbe::values.clear();
    LoadingProbe::captionShown.clear();

    // The target has 144 objects, built 48 a frame: progress 0.3, 0.6, then 0.9.
    for (int i = 0; i < 10 && eng->activeScene().name() == "Loading"; ++i) eng->frame(1.0f / 60);
    EXPECT_EQ(eng->activeScene().name(), "Target");
    // The percentage is progress divided by 0.9 and cut to a whole number: 0.3 gives 33, 0.6 gives
    // 66 and 0.9 gives 100. The first sample is taken before any object of the target is built.
    EXPECT_EQ(LoadingProbe::texts, (std::vector<std::string>{"0 %", "33 %", "66 %", "100 %"}));
    // Fatal, since the checks below index into the samples.
    ASSERT_EQ(LoadingProbe::values.size(), 4u);
    EXPECT_NEAR(LoadingProbe::values[1], 1.0f / 3, 1e-5);
    EXPECT_FLOAT_EQ(LoadingProbe::values[3], 1.0f);
    // The caption hides in the frame in which activation is allowed, and the switch ends that frame.
    EXPECT_EQ(LoadingProbe::captionShown, (std::vector<bool>{true, true, true, false}));
    // The observer was registered before load(), so the loading scene itself heads the list.
    EXPECT_EQ(activated, (std::vector<std::string>{"Loading", "Target"}));
}

TEST_F(FlowTest, LoadingSceneWithoutWidgetsStillSwitches) {
    SceneNameGuard guard;
    game::LoadScene::SceneName = "Target";
    load("LoadingBare");
    // Percent, slider and caption are optional: the switch must come without them.
    frames(10);
    EXPECT_EQ(eng->activeScene().name(), "Target");
}

// No level loader has run: the loading scene goes to the level scene.
TEST_F(FlowTest, LoadingSceneTargetsTheLevelSceneByDefault) {
    // This holds only while the other tests restore the static through SceneNameGuard.
    EXPECT_EQ(game::LoadScene::SceneName, "1-ASIL BOLUM");
    load("LoadingBare");
    frames(10);
    EXPECT_EQ(eng->activeScene().name(), "1-ASIL BOLUM");
}

// A target that is missing, or that fails half-way through its build, sends the player to the menu.
TEST_F(FlowTest, LoadingSceneFallsBackToTheMenuWhenTheTargetCannotLoad) {
    for (const char* target : {"NoSuchScene", "Broken"}) {
        SCOPED_TRACE(target);
        // Declared inside the loop, so the name is put back before the next target is tried.
        SceneNameGuard guard;
        game::LoadScene::SceneName = target;
        activated.clear();
        // The previous round ended with restart(), and the new engine has no observer yet. The
        // list is emptied above for the same reason: it lives in the fixture and not in the
        // engine.
        watchScenes();
        load("LoadingBare");
        frames(10);
        EXPECT_EQ(eng->activeScene().name(), "0-MENU");
        // A target that breaks half-way must never become the active scene, not even for a moment.
        EXPECT_EQ(activated, (std::vector<std::string>{"LoadingBare", "0-MENU"}));
        EXPECT_TRUE(logged(std::string(target) + " could not be loaded"));
        restart();
    }
}

// The pointers belong to the engine and end with the scene in which the panel was built, so they
// must not be followed after a switch.
struct LoadingPanel {
    engine::GameObject* obj;
    game::LoadingScript* script;
    engine::Image* bar;
    engine::Text* percent;
};

// Builds a panel with a bar and a text as children and wires them to the script. The text starts
// as "untouched" so that a test can tell whether the script ever wrote to it.
LoadingPanel makePanel(engine::Engine& e) {
    LoadingPanel p{};
    p.obj = e.createObject("Panel");
    engine::GameObject* barObj = e.createObject("Bar", p.obj);
    p.bar = barObj->addComponent<engine::Image>();
    engine::GameObject* textObj = e.createObject("Percent", p.obj);
    p.percent = textObj->addComponent<engine::Text>();
    p.percent->text = "untouched";
    p.script = p.obj->addComponent<game::LoadingScript>();
    p.script->loadingBar = p.bar;
    p.script->percent = p.percent;
    return p;
}

TEST_F(FlowTest, LoadingPanelWithAnIndexOutsideItsTablesStaysIdle) {
    LoadingPanel p = makePanel(*eng);
    frames(1);
    // The shipped catalogue has no level scenes: every index is outside.
    for (int index : {0, 1, 5, 90, -3}) {
        engine::log::clearHistory();
        p.script->LevelIndexSelect(index);
        EXPECT_FALSE(p.script->OnLoad);
        // Exactly one message for a refused index, counted before the free map call so that a
        // message from that one cannot blur the result.
        EXPECT_EQ(engine::log::history().size(), 1u) << index;
        p.script->FreeMapIndexSelect(index);
        EXPECT_FALSE(p.script->OnLoad);
    }
    frames(30);
    EXPECT_EQ(p.bar->fillAmount(), 0.0f);
    EXPECT_EQ(p.percent->text, "untouched");
    // A refused index must not be recorded as the level being loaded either.
    EXPECT_EQ(store->getString("LoadingLevel"), "");
}

// A valid index whose scene cannot be built: the panel goes to the menu instead of waiting for good.
TEST_F(FlowTest, LoadingPanelFallsBackToTheMenuWhenTheSceneCannotLoad) {
    struct Restore {
        // The catalogue tables are shared by the process and are emptied again when the test ends.
        ~Restore() {
            game::GameConfigs::FreeMaps.clear();
            game::GameConfigs::FreeMapScenes.clear();
        }
    } restore;
    for (const char* scene : {"NoSuchScene", "Broken"}) {
        SCOPED_TRACE(scene);
        game::GameConfigs::FreeMaps = {"Harbour"};
        game::GameConfigs::FreeMapScenes = {scene};
        load("Next");
        LoadingPanel p = makePanel(*eng);
        frames(1);
        // The table has a single entry and 1 selects it, so the panel's index counts from one,
        // unlike the table's own.
        p.script->FreeMapIndexSelect(1);
        EXPECT_TRUE(p.script->OnLoad);
        frames(10);
        // The panel was built in "Next" and is gone by now, so only the engine and the log are
        // checked.
        EXPECT_EQ(eng->activeScene().name(), "0-MENU");
        EXPECT_TRUE(logged(std::string(scene) + " could not be loaded"));
        // The next scene name starts on a new engine, away from the menu this round ended in.
        restart();
    }
}

TEST_F(FlowTest, LoadingPanelFillsWaitsSevenSecondsThenSwitches) {
    struct Restore {
        ~Restore() {
            game::GameConfigs::FreeMaps.clear();
            game::GameConfigs::FreeMapScenes.clear();
        }
    } restore;
    game::GameConfigs::FreeMaps = {"Harbour"};
    game::GameConfigs::FreeMapScenes = {"Target"};
    load("Next");
    LoadingPanel p = makePanel(*eng);
    frames(1);
    p.script->FreeMapIndexSelect(1);
    EXPECT_TRUE(p.script->OnLoad);
    // What is stored is the map's name from the catalogue and not the name of the scene behind it.
    EXPECT_EQ(store->getString("LoadingLevel"), "Harbour");

    float lastFill = 0;
    // Negative means the bar has not been full yet. The first full frame sets the time and later
    // ones leave it.
    double fullSince = -1;
    // The limit of 30 s ends the loop if the switch never comes, and the checks behind it then
    // report the failure.
    while (eng->activeScene().name() == "Next" && eng->time().time() < 30) {
        eng->frame(0.1f);
        // The switch frees the panel, so the bar must not be read in the frame in which the scene
        // changed.
        if (eng->activeScene().name() != "Next") break;
        float fill = p.bar->fillAmount();
        EXPECT_GE(fill, lastFill);
        lastFill = fill;
        if (fill == 1.0f && fullSince < 0) {
            fullSince = eng->time().timeExact();
            // The text stops at 99 while the full bar waits for the switch.
            EXPECT_EQ(p.percent->text, "99");
        }
    }
    ASSERT_GE(fullSince, 0);
    EXPECT_EQ(eng->activeScene().name(), "Target");
    // The frame that filled the bar counts towards the wait; the switch comes once it passes 7 s.
    double stoodFull = eng->time().timeExact() - fullSince + 0.1;
    // Time moves in steps of 0.1 s, so the switch cannot fall on 7 s exactly. The range leaves
    // room for rounding below and for about two steps above.
    EXPECT_GT(stoodFull, 6.95);
    EXPECT_LT(stoodFull, 7.25);
}

TEST_F(FlowTest, LevelListScrollbarFollowsTheLastPlayedLevel) {
    struct Case {
        const char* stored;
        float value;
    };
    // A numbered level gives (level - 1) / 50: "5" gives 0.08 and "50" gives 0.98. With nothing
    // stored the bar stands at 0, and "FunMap1" puts it at the far end.
    for (const Case& c :
         {Case{"", 0.0f}, Case{"5", 4.0f / 50}, Case{"50", 49.0f / 50}, Case{"FunMap1", 1.0f}}) {
        store->setString("LoadingLevel", c.stored);
        engine::GameObject* obj = eng->createObject("List");
        auto* bar = obj->addComponent<engine::Scrollbar>();
        bar->setValue(0.5f);
        // Kept inactive while the component is added and wired, so that activating it below finds
        // StarterSlider already set.
        obj->setActive(false);
        auto* sv = obj->addComponent<game::Slider_variation>();
        sv->StarterSlider = bar;
        engine::log::clearHistory();
        obj->setActive(true);
        EXPECT_FLOAT_EQ(bar->value(), c.value) << c.stored;
        EXPECT_TRUE(logged("vasr")) << c.stored;
        EXPECT_TRUE(logged(" StarterSlider.value")) << c.stored;
        // Moves the bar to a value that no case expects, so the next check proves that the
        // scheduled call wrote it again.
        bar->setValue(0.5f);
        eng->runFor(0.15f, 0.02f);  // the scheduled Set puts it back
        EXPECT_FLOAT_EQ(bar->value(), c.value) << c.stored;
        eng->destroy(obj);
        // Gives the engine a frame to finish the destruction before the next list is built.
        frames(1);
    }
}

TEST_F(FlowTest, ConsentPanelGatesTheGameUntilAgreedOnce) {
    // Looks up the engine at each call, so after restart() it reports what the new engine's
    // network received.
    auto handed = [&] { return eng->service<engine::StandInVideoAds>().metaDataHanded(); };
    auto build = [&] {
        engine::GameObject* content = eng->createObject("Game");
        // The content starts hidden, so finding it active later shows that the panel switched it
        // on.
        content->setActive(false);
        engine::GameObject* panel = eng->createObject("PrivacyPanel");
        auto* pp = panel->addComponent<game::PrivacyPolicy>();
        pp->Game = content;
        return std::make_pair(content, panel);
    };
    auto [content, panel] = build();
    frames(3);
    EXPECT_FALSE(content->activeSelf());
    EXPECT_TRUE(panel->activeSelf());
    // No consent may reach the ad network before the player has agreed.
    EXPECT_TRUE(handed().empty());

    panel->getComponent<game::PrivacyPolicy>()->OnClickContinueButton();
    EXPECT_TRUE(content->activeSelf());
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(store->getInt("PolicyAgreed"), 1);
    ASSERT_EQ(handed().size(), 1u);
    EXPECT_EQ(handed()[0].category, "gdpr");
    EXPECT_EQ(handed()[0].values.at("consent"), "true");

    // The next launch skips the panel and hands the consent over again.
    restart();
    // The first pair died with the old engine. Only the store remembers the consent, so the same
    // set-up now takes the other path.
    auto [content2, panel2] = build();
    frames(1);
    EXPECT_TRUE(content2->activeSelf());
    EXPECT_FALSE(panel2->activeSelf());
    ASSERT_EQ(handed().size(), 1u);  // the new engine's network
    EXPECT_EQ(handed()[0].category, "gdpr");
}

TEST_F(FlowTest, ConsentPanelQuitsAndOpensThePolicy) {
    auto links = std::make_unique<engine::RecordingLinkOpener>();
    // The raw pointer is taken before ownership moves to the engine. It stays usable while the
    // engine keeps this opener, which replaces the one from the fixture.
    auto* recorder = links.get();
    eng->provide<engine::LinkOpener>(std::move(links));
    engine::GameObject* panel = eng->createObject("PrivacyPanel");
    auto* pp = panel->addComponent<game::PrivacyPolicy>();
    frames(1);
    pp->OnClickPrivayButton();
    ASSERT_EQ(recorder->opened.size(), 1u);
    EXPECT_EQ(recorder->opened[0], pp->PrivacyPolicyLink);
    // Opening the policy must not count as leaving. Quitting only raises a request, which can be
    // read here without ending the test process.
    EXPECT_FALSE(eng->quitRequested());
    pp->OnClickQuitButton();
    EXPECT_TRUE(eng->quitRequested());
}

// The shipped screens answer a quick tap: button down and up delivered together after the interface
// has looked in a frame, as the window's events come in the game.
class ShippedButtonTest : public FlowTest {
protected:
    // Holds one pending tap and delivers it at the start of the next frame. Clearing the point
    // afterwards makes it a single press, not one in each frame.
    struct LateTap : engine::EngineSystem {
        engine::Engine* e = nullptr;
        std::optional<engine::Vec2> at;
        void onFrameStart() override {
            if (!at) return;
            engine::Input::of(*e).setPointer(*at);
            engine::Input::of(*e).setPointerButton(true);
            engine::Input::of(*e).setPointerButton(false);
            at.reset();
        }
    };
    void SetUp() override {
        std::string tests = testing_support::testDataDir();
        // Runs on the game's own assets instead of the test ones: the path is cut at its last
        // "/tests/", so "x/tests/data" leads to "x/assets".
        start(tests.substr(0, tests.rfind("/tests/")) + "/assets");
        game::Database::Instance();
        physics = std::make_unique<engine::PhysicsWorld>(*eng);
        ui = std::make_unique<engine::UiSystem>(*eng, engine::Vec2{1280, 720});
        eng->addSystem(ui.get());
        late.e = eng.get();
        // Added after the interface so that its frame start comes second. In the other order the
        // interface would see the tap in the same frame, and the late delivery would go untested.
        eng->addSystem(&late);
    }
    void TearDown() override {
        eng->removeSystem(&late);
        // The interface and the physics world were built on the engine, so they go before stop()
        // destroys it.
        ui.reset();
        physics.reset();
        stop();
    }
    // A point of the screen where the button is the one hit.
    std::optional<engine::Vec2> pointOn(engine::Button* b) {
        // Tries a grid of points 8 pixels apart and takes the first that hits this button, so a
        // button covered by something else yields no point. One smaller than the grid could be
        // missed.
        for (float y = 4; y < 720; y += 8)
            for (float x = 4; x < 1280; x += 8)
                if (engine::hitTestButton(*eng, {x, y}, ui->screenSize()) == b) return engine::Vec2{x, y};
        return std::nullopt;
    }
    void tap(engine::Button* b) {
        late.at = pointOn(b);
        ASSERT_TRUE(late.at) << b->gameObject().name << " cannot be hit";
        // The first frame delivers the tap after the interface has looked, and the second gives it
        // the chance to answer.
        frames(2);
    }
    std::unique_ptr<engine::PhysicsWorld> physics;
    std::unique_ptr<engine::UiSystem> ui;
    LateTap late;
};

TEST_F(ShippedButtonTest, AcceptOnTheConsentPanel) {
    load("0-MENU");
    frames(1);
    // Looked up while the panel is still showing. The store is new and holds no consent, so the
    // panel has to be there.
    engine::GameObject* panel = eng->find("PrivacyPanel");
    ASSERT_NE(panel, nullptr);
    auto* accept = eng->find("ContinueButton")->getComponent<engine::Button>();
    tap(accept);
    EXPECT_EQ(store->getInt("PolicyAgreed"), 1);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(ShippedButtonTest, StartInALevel) {
    // Selects the level whose controls are looked up below.
    store->setString("LoadingLevel", "1");
    load("1-ASIL BOLUM");
    frames(3);
    engine::GameObject* start =
        eng->find("Levels")->findChild("1")->findChild("Controls")->findChild("StartEngine");
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->activeInHierarchy());
    auto* vc = eng->findObjectOfType<engine::VehicleController>();
    ASSERT_NE(vc, nullptr);
    // The engine must be off beforehand, or the check after the tap would prove nothing.
    EXPECT_FALSE(vc->engineRunning);
    tap(start->getComponent<engine::Button>());
    EXPECT_TRUE(vc->engineRunning);
    // The start button disappears once it has done its work.
    EXPECT_FALSE(start->activeSelf());
}

}  // namespace
