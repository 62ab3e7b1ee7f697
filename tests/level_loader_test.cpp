// The in-level flow: the level loader's handlers (next level, pause, sound, the way back to the menu,
// opening a level), the level engine and the game-over menu over the in-scene loading panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/GameConfigs.h"
#include "game/flow/GameOverMenuController.h"
#include "game/flow/LevelEngine.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LoadScene.h"
#include "game/flow/LoadingScript.h"
#include "game/level/StartPointScript.h"
#include "game_fixture.h"
#include "platform/analytics/analytics.h"
#include "platform/audio/audio_listener.h"
#include "platform/input/input.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace {

using engine::GameObject;
using game::GameConfigs;
using game::LevelLoader;

// The listener volume and the loading scene's target are shared by the whole process.
struct GlobalsGuard {
    // These initialisers take the copies when the fixture object is built, which is before SetUp
    // and the test body run, so they hold the values from before the test.
    float volume = engine::AudioListener::volume();
    std::string sceneName = game::LoadScene::SceneName;
    int setMode = GameConfigs::SetMode;
    // Runs with the fixture's destruction, also after a failed ASSERT has left the test body
    // early. Without it a test that mutes the sound or retargets the loading scene would change
    // the outcome of whichever test follows.
    ~GlobalsGuard() {
        engine::AudioListener::setVolume(volume);
        game::LoadScene::SceneName = sceneName;
        GameConfigs::SetMode = setMode;
    }
};

class LevelLoaderTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        game::Database::Instance();
        // Names are appended in the order the scenes become active. Tests can therefore check that
        // exactly one switch took place, or which one came first.
        eng->onSceneActivated([this](engine::Scene& s) { activated.push_back(s.name()); });
    }

    // A loader as the level scene carries it: the loading overlay with its bar and percentage, and
    // the pause menu with its two sound buttons.
    LevelLoader* makeLoader() {
        GameObject* g = eng->createObject("LevelLoader");
        // The object stays inactive until its references are set, so the loader starts with its
        // overlay, bar and pause menu in place.
        g->setActive(false);
        auto* l = g->addComponent<LevelLoader>();
        overlay = eng->createObject("LoadingScreen", g);
        bar = eng->createObject("Bar", overlay)->addComponent<engine::Image>();
        percent = eng->createObject("Percent", overlay)->addComponent<engine::Text>();
        overlay->setActive(false);
        pausePanel = eng->createObject("PausePanel", g);
        mute = eng->createObject("Mute", pausePanel);
        unmute = eng->createObject("Unmute", pausePanel);
        unmute->setActive(false);
        pausePanel->setActive(false);
        l->LoadingScreen = overlay;
        l->loadingBar = bar;
        l->percent = percent;
        l->PausePanel = pausePanel;
        l->MuteButton = mute;
        l->UnmuteButton = unmute;
        g->setActive(true);
        // One frame lets the loader start before the test uses it. Starting has effects of its
        // own, such as setting the time scale back to 1.
        frames(1);
        return l;
    }
    // Down for one frame and up for the next. The release matters: without it a second call would
    // find the key already held, and there would be no new press to react to.
    void pressEscape() {
        auto& in = engine::Input::of(*eng);
        in.setKey(engine::Key::Escape, true);
        frames(1);
        in.setKey(engine::Key::Escape, false);
        frames(1);
    }

    GlobalsGuard globals;
    std::vector<std::string> activated;
    GameObject* overlay = nullptr;
    engine::Image* bar = nullptr;
    engine::Text* percent = nullptr;
    GameObject* pausePanel = nullptr;
    GameObject* mute = nullptr;
    GameObject* unmute = nullptr;
};

TEST_F(LevelLoaderTest, NextLevelRecordsTheMenuHintsAndStartsTheFollowingLevelWhenOpen) {
    struct Case {
        const char* from;
        bool nextOpen;  // the following level is in the opened list
        float modeLevel;
        int setMode;  // -1: unchanged
        const char* started;
    };
    // The mode hint belongs to the following level: 20 gives 1, 21 to 35 give 2, 36 to 50 give 3,
    // and from 51 on it is left alone. ModeLevel is the finished level's place counted from 1, so
    // "FunMap1" after "70" has place 71. Both hints are recorded even when the next level is
    // locked, as the second row shows, while the level to load then stays the same. An empty or
    // unknown name counts as place 0.
    const Case cases[] = {
        {"20", true, 20, 2, "21"},
        {"20", false, 20, 2, "20"},
        {"19", true, 19, 1, "20"},
        {"34", true, 34, 2, "35"},
        {"35", true, 35, 3, "36"},
        {"49", true, 49, 3, "50"},
        {"50", true, 50, -1, "51"},
        {"70", false, 70, -1, "FunMap1"},  // open from the first run
        {"FunMap20", false, 90, -1, "FunMap20"},
        {"", true, 0, 1, ""},
        {"no such level", true, 0, 1, "no such level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        restart();
        store->deleteAll();
        game::Database::Instance();
        activated.clear();
        // The recorder from SetUp does not outlive restart(), so it is registered again. With both
        // in force one switch would be listed twice and the exact comparison below would fail.
        eng->onSceneActivated([this](engine::Scene& s) { activated.push_back(s.name()); });
        // 7 is none of the modes in the table, so it can only still be there if NextLevel left the
        // value alone.
        GameConfigs::SetMode = 7;
        store->setString("LoadingLevel", c.from);
        int id = GameConfigs::GetLevelID(c.from);
        // Two rows ask for an open next level although their names are not in the catalogue. The
        // test for a negative id keeps them from opening entry 0, and the size test keeps the
        // index inside the list.
        if (c.nextOpen && id >= 0 && size_t(id + 1) < GameConfigs::Levels.size())
            game::Database::Instance().addLevel(GameConfigs::Levels[size_t(id + 1)]);
        LevelLoader* l = makeLoader();
        l->NextLevel();
        // The default of -1 is in no row, so a value that was not written cannot pass as a
        // recorded 0.
        EXPECT_FLOAT_EQ(store->getFloat("ModeLevel", -1), c.modeLevel);
        EXPECT_EQ(store->getInt("Nxt1"), 10);
        EXPECT_EQ(GameConfigs::SetMode, c.setMode == -1 ? 7 : c.setMode);
        // The switch is carried out by the frame, not by the call to NextLevel.
        frames(1);
        // The level scene, requested last, is the one that comes: never the loading scene.
        EXPECT_EQ(activated, (std::vector<std::string>{"1-ASIL BOLUM"}));
        EXPECT_EQ(store->getString("LoadingLevel"), c.started);
    }
}

TEST_F(LevelLoaderTest, PauseStopsTimeAndSoundAndResumeBringsBackTheSavedVolume) {
    struct Case {
        const char* what;
        std::vector<std::string> steps;
        float volume;     // after the steps
        float timeScale;  // after the steps
        bool menuShown;   // the pause menu after the steps
    };
    // Follow one volume through the rows: it starts at 0.7, Pause saves it and plays silence, and
    // Resume puts the saved value back. Mute and Unmute during a pause change the saved value to 0
    // or 1, which is heard after Resume. A second Pause must not save again, or it would save the
    // silence of the first. Resume with nothing saved gives 0.
    const Case cases[] = {
        {"pause, resume", {"Pause", "Resume"}, 0.7f, 1, false},
        {"pause, mute, resume", {"Pause", "Mute", "Resume"}, 0, 1, false},
        {"resume without a pause", {"Resume"}, 0, 1, false},
        {"a second pause keeps the volume to restore", {"Pause", "Pause", "Resume"}, 0.7f, 1, false},
        {"paused", {"Pause"}, 0, 0, true},
        {"unmute while paused stays silent", {"Pause", "Unmute"}, 0, 0, true},
        {"unmute while paused, resume", {"Pause", "Unmute", "Resume"}, 1, 1, false},
        {"mute outside a pause", {"Mute"}, 0, 1, false},
        // The scene is replaced at the end of the frame, pause menu and all.
        {"restart lifts the pause", {"Pause", "Restart"}, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // Set before the loader exists, and to a value that is neither 0 nor 1, so a restored
        // volume cannot be confused with a muted or an unmuted one.
        engine::AudioListener::setVolume(0.7f);
        LevelLoader* l = makeLoader();
        for (const auto& step : c.steps) {
            if (step == "Pause") l->Pause();
            if (step == "Resume") l->Resume();
            if (step == "Mute") l->Mute();
            if (step == "Unmute") l->Unmute();
            if (step == "Restart") l->Restart();
        }
        EXPECT_FLOAT_EQ(engine::AudioListener::volume(), c.volume);
        EXPECT_FLOAT_EQ(eng->time().timeScale(), c.timeScale);
        EXPECT_EQ(pausePanel->activeSelf(), c.menuShown);
    }
}

TEST_F(LevelLoaderTest, ThePauseMenuOffersTheSoundButtonThatChangesTheSound) {
    engine::AudioListener::setVolume(1);
    LevelLoader* l = makeLoader();
    l->Pause();
    EXPECT_TRUE(mute->activeSelf());
    EXPECT_FALSE(unmute->activeSelf());
    l->Mute();
    EXPECT_FALSE(mute->activeSelf());
    EXPECT_TRUE(unmute->activeSelf());
    // The muted state has to survive a resume and a new pause. A menu that reset its buttons on
    // opening would offer Mute for a game that is already silent.
    l->Resume();
    l->Pause();  // the muted game is paused again: it offers to unmute
    EXPECT_TRUE(unmute->activeSelf());
    l->Unmute();
    EXPECT_TRUE(mute->activeSelf());
}

TEST_F(LevelLoaderTest, TheGameClockStandsStillWhilePaused) {
    LevelLoader* l = makeLoader();
    l->Pause();
    // Read after Pause, so the comparison covers just the sixty frames spent in the pause. The
    // same number of frames after Resume must add more than 0.9 seconds, which proves that those
    // frames would have moved the clock.
    float before = eng->time().time();
    frames(60);
    EXPECT_FLOAT_EQ(eng->time().time(), before);
    l->Resume();
    frames(60);
    EXPECT_GT(eng->time().time(), before + 0.9f);
}

TEST_F(LevelLoaderTest, EscapePausesARunningLevelAndResumes) {
    LevelLoader* l = makeLoader();
    // No level is running: nothing to pause.
    pressEscape();
    EXPECT_FALSE(l->paused());

    // A start point is what makes a level count as running. It is built inactive so that SpawnBus
    // is off before it starts, and the test needs no bus.
    GameObject* g = eng->createObject("StartPoint");
    g->setActive(false);
    auto* sp = g->addComponent<game::StartPointScript>();
    sp->SpawnBus = false;
    g->setActive(true);
    frames(1);
    pressEscape();
    EXPECT_TRUE(l->paused());
    EXPECT_TRUE(pausePanel->activeSelf());
    EXPECT_FLOAT_EQ(eng->time().timeScale(), 0);
    pressEscape();
    EXPECT_FALSE(l->paused());
    EXPECT_FALSE(pausePanel->activeSelf());
    EXPECT_FLOAT_EQ(eng->time().timeScale(), 1);

    // Behind the lose panel the level is not running: Esc leaves the panel to its buttons.
    sp->Lose();
    pressEscape();
    EXPECT_FALSE(l->paused());
    // Resetting makes the level run again, so the same key that was ignored behind the lose panel
    // must now pause.
    sp->ResetGame();
    pressEscape();
    EXPECT_TRUE(l->paused());
    // Ends the pause before the win. Otherwise the Esc after Win could clear the paused state by
    // resuming, and the last check would pass without showing that the key is ignored.
    pressEscape();
    sp->Win();
    pressEscape();
    EXPECT_FALSE(l->paused());
}

TEST_F(LevelLoaderTest, TheMenuComesBehindTheLoadingScreenOnceTheBarIsFull) {
    store->setString("LoadingLevel", "4");
    LevelLoader* l = makeLoader();
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0);
    l->GoToMainMenu();
    EXPECT_TRUE(overlay->activeSelf());
    l->GoToMainMenu();  // a second press starts no second load
    std::vector<std::string> texts;
    // Ten frames are a ceiling, so a load that does not finish fails the test instead of hanging
    // it. The percentage is read only until the switch, because the scene that owns the text is
    // replaced by then.
    for (int i = 0; i < 10 && activated.empty(); ++i) {
        frames(1);
        if (activated.empty()) texts.push_back(percent->text);
    }
    EXPECT_EQ(activated, (std::vector<std::string>{"0-MENU"}));
    // The load has not advanced in the first frame; the one-object menu is built by the second
    // (0.9, 89 of 99); the third fills the bar (1.8, clamped) and lets the menu in at its end.
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "89"}));
    // Going to the menu must leave the chosen level as it was.
    EXPECT_EQ(store->getString("LoadingLevel"), "4");
}

TEST_F(LevelLoaderTest, LeavingFromThePauseMenuBringsTheMenuUpRunningAndAudible) {
    engine::AudioListener::setVolume(0.6f);
    LevelLoader* l = makeLoader();
    l->Pause();
    l->GoToMainMenu();
    // Until the switch the level behind the overlay stays frozen.
    frames(1);
    EXPECT_FLOAT_EQ(eng->time().timeScale(), 0);
    // Time is still stopped while these frames pass, so the load has to advance without the game
    // clock. If it waited on scaled time, the menu would not arrive within ten frames.
    for (int i = 0; i < 10 && activated.empty(); ++i) frames(1);
    EXPECT_EQ(activated, (std::vector<std::string>{"0-MENU"}));
    EXPECT_FLOAT_EQ(eng->time().timeScale(), 1);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.6f);
}

TEST_F(LevelLoaderTest, AMenuThatCannotLoadTakesTheLoadingScreenAway) {
    LevelLoader* l = makeLoader();
    // The failing load is put straight into the loader, because GoToMainMenu asks for a scene that
    // does exist. The overlay is raised by hand to match the state that a real request leaves.
    l->sceneLoadingOperation = eng->loadSceneAsync("NoSuchScene");
    overlay->setActive(true);
    frames(2);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_TRUE(activated.empty());
}

TEST_F(LevelLoaderTest, OpenLevelReportsTheStartAndGoesThroughTheLoadingScene) {
    auto& analytics = eng->provide<engine::Analytics>(std::make_unique<engine::RecordingAnalytics>());
    // The cast holds because the sink was created as a RecordingAnalytics one line above.
    auto& recording = static_cast<engine::RecordingAnalytics&>(analytics);
    // A value that differs from the expected scene, so the later check proves that OpenLevel wrote
    // the target.
    game::LoadScene::SceneName = "Target";
    LevelLoader* l = makeLoader();
    l->OpenLevel("FunMap3");
    frames(1);
    ASSERT_EQ(recording.events().size(), 1u);
    EXPECT_EQ(recording.events()[0].name, "Start LevelFunMap3");
    EXPECT_EQ(store->getString("LoadingLevel"), "FunMap3");
    EXPECT_EQ(game::LoadScene::SceneName, "1-ASIL BOLUM");
    ASSERT_FALSE(activated.empty());
    // Looks at the first switch only, since the loading scene may go on to its target.
    EXPECT_EQ(activated[0], "LoadingScene");
}

TEST_F(LevelLoaderTest, OpenLevelWithoutAnAnalyticsSinkStillOpens) {
    LevelLoader* l = makeLoader();
    l->OpenLevel("7");
    frames(1);
    EXPECT_EQ(store->getString("LoadingLevel"), "7");
    ASSERT_FALSE(activated.empty());
    EXPECT_EQ(activated[0], "LoadingScene");
}

TEST_F(LevelLoaderTest, SceneNamesAndQuality) {
    // The text "FunMap" may stand anywhere in the name. "FreeMap1" does not contain it and gets
    // the ordinary level scene, as the plain numbers do.
    EXPECT_EQ(LevelLoader::GetScene("FunMap3"), "MEGA UPDATE");
    EXPECT_EQ(LevelLoader::GetScene("xFunMapy"), "MEGA UPDATE");
    EXPECT_EQ(LevelLoader::GetScene("FreeMap1"), "1-ASIL BOLUM");
    EXPECT_EQ(LevelLoader::GetScene("12"), "1-ASIL BOLUM");
    LevelLoader* l = makeLoader();
    EXPECT_EQ(l->GetMainMenuScene(), "0-MENU");
    EXPECT_TRUE(l->CheckAds());
    l->SetQuality(2);
    EXPECT_EQ(game::Database::Instance().QualityLevel(), 2);
}

TEST_F(LevelLoaderTest, AStartingLoaderLetsTimeRunAgain) {
    eng->time().setTimeScale(0);
    makeLoader();
    EXPECT_FLOAT_EQ(eng->time().timeScale(), 1);
}

// ---------------------------------------------------------------- the level engine and the game-over menu

// The catalogue's free-map tables ship empty; these tests fill them and put them back.
struct FreeMapTables {
    // Member initialisers run before the constructor's body, so these copies hold the old tables
    // by the time the body overwrites them.
    std::vector<std::string> maps = GameConfigs::FreeMaps, scenes = GameConfigs::FreeMapScenes,
                             open = GameConfigs::FreeMapOpenLevel;
    std::vector<int> prices = GameConfigs::FreeMapPrices;
    // The four tables are read in parallel and must keep the same length: map 1 is entry 0 in each
    // of them, so "Harbour" goes with "FunMap1" and 100, "Hills" with "70" and 200.
    FreeMapTables() {
        GameConfigs::FreeMaps = {"Harbour", "Hills"};
        GameConfigs::FreeMapScenes = {"Target", "Target"};
        GameConfigs::FreeMapOpenLevel = {"FunMap1", "70"};
        GameConfigs::FreeMapPrices = {100, 200};
    }
    ~FreeMapTables() {
        GameConfigs::FreeMaps = maps;
        GameConfigs::FreeMapScenes = scenes;
        GameConfigs::FreeMapOpenLevel = open;
        GameConfigs::FreeMapPrices = prices;
    }
};

class LevelEngineTest : public LevelLoaderTest {
protected:
    // The panel starts hidden, as the tests judge success by whether it comes up. The engine and
    // the loading script are shared with the menu, so a call on the menu can be checked on the
    // same panel.
    game::LevelEngine* makeEngine() {
        GameObject* g = eng->createObject("LevelEngine");
        auto* le = g->addComponent<game::LevelEngine>();
        panel = eng->createObject("LoadingPanel");
        loading = panel->addComponent<game::LoadingScript>();
        panel->setActive(false);
        le->LoadingPanel = panel;
        le->loadingScript = loading;
        GameObject* m = eng->createObject("GameOver");
        menu = m->addComponent<game::GameOverMenuController>();
        menu->levelEngine = le;
        frames(1);
        return le;
    }
    GameObject* panel = nullptr;
    game::LoadingScript* loading = nullptr;
    game::GameOverMenuController* menu = nullptr;
};

TEST_F(LevelEngineTest, AnOpenLevelWithoutASceneLeavesNoLoadingPanelUp) {
    game::LevelEngine* le = makeEngine();
    game::Database::Instance().addLevel("5");
    // Level 5 has been opened one line above and the other indexes have not. 0 and -3 lie below
    // the first level, so they also check that no table is read out of range.
    for (int index : {5, 6, 0, 91, -3}) {
        SCOPED_TRACE(index);
        le->OpenLevel(index);
        EXPECT_FALSE(panel->activeSelf());
        EXPECT_FALSE(loading->OnLoad);
    }
    store->setString("LoadingLevel", "5");
    menu->PlayAgain();
    menu->NextLevel();
    EXPECT_FALSE(panel->activeSelf());
    // Gives a load that was started by mistake time to show itself as a scene switch.
    frames(5);
    EXPECT_TRUE(activated.empty());
}

TEST_F(LevelEngineTest, AFreeMapForSaleOpensThroughThePanel) {
    FreeMapTables tables;
    game::LevelEngine* le = makeEngine();
    // The locked map is tried first: once map 1 has opened, the panel is up and could no longer
    // show that map 2 was refused.
    le->OpenFreeMap(2);  // its opening level "70" is locked
    EXPECT_FALSE(panel->activeSelf());
    le->OpenFreeMap(1);  // "FunMap1" is open from the first run
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(loading->OnLoad);
    EXPECT_EQ(loading->LevelIndex, 1);
    EXPECT_EQ(store->getString("LoadingLevel"), "Harbour");
}

TEST_F(LevelEngineTest, PlayAgainOnAFreeMapReopensIt) {
    FreeMapTables tables;
    makeEngine();
    // The index is found again from the stored name: "Harbour" is entry 0 of the table, so the
    // panel must be given 1.
    store->setString("LoadingLevel", "Harbour");
    menu->PlayAgain();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(loading->LevelIndex, 1);
}

TEST_F(LevelEngineTest, MainMenuLoadsTheMenuAtOnce) {
    makeEngine();
    menu->MainMenu();
    // A single frame is enough here, whereas the level loader's way back to the menu takes several
    // frames behind its filling bar.
    frames(1);
    EXPECT_EQ(activated, (std::vector<std::string>{"0-MENU"}));
}

}  // namespace
