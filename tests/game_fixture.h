#pragma once
// A headless engine over an in-memory save, with a fixed local clock, for the game's behaviours.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/data/Database.h"
#include "platform/ads/stand_in_display_ads.h"
#include "platform/ads/stand_in_video_ads.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/os/os.h"
#include "platform/prefs/preference_store.h"

namespace testing_support {

// Cuts the file name off this header's own path, so "x/tests/game_fixture.h" gives "x/tests/data".
// It relies on forward slashes in __FILE__.
inline std::string testDataDir() {
    std::string f = __FILE__;
    return f.substr(0, f.find_last_of('/')) + "/data";
}

inline constexpr engine::LocalDateTime kToday{2026, 12, 22, 10, 30, 0};

class GameTest : public ::testing::Test {
protected:
    void SetUp() override { start(testDataDir() + "/flow_assets"); }
    void TearDown() override { stop(); }

    // A fresh engine over the same save, as a second launch of the game would be.
    void restart() {
        // The database goes before the engine it was used with. The store is left alone, so the
        // saved values carry over.
        game::Database::DestroyInstance();
        eng.reset();
        makeEngine(assets);
    }

    void start(const std::string& assetsDir) {
        engine::log::clearHistory();
        game::Database::DestroyInstance();
        store = engine::PreferenceStore::openInMemory();
        makeEngine(assetsDir);
    }
    void stop() {
        game::Database::DestroyInstance();
        eng.reset();
        // Released last, because the engine only holds a reference to it.
        store.reset();
    }

    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) eng->frame(dt);
    }
    // Searches for a part of a line in everything logged since the last clearHistory().
    bool logged(const std::string& needle) const {
        for (auto& l : engine::log::history())
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }

    std::string assets;
    std::unique_ptr<engine::PreferenceStore> store;
    std::unique_ptr<engine::Engine> eng;

private:
    void makeEngine(const std::string& assetsDir) {
        assets = assetsDir;
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{assetsDir, 7});
        eng->provideExternal<engine::PreferenceStore>(*store);
        eng->provide<engine::LocalClock>(std::make_unique<engine::FixedLocalClock>(kToday));
        engine::SystemInfo info;
        info.operatingSystem = "TestOS 1.0";
        info.memoryMB = 4096;
        info.appVersion = "9.8.7";
        info.appIdentifier = "com.stopline.game";
        eng->provide<engine::SystemInfoSource>(std::make_unique<engine::FixedSystemInfo>(info));
        eng->provide<engine::LinkOpener>(std::make_unique<engine::RecordingLinkOpener>());
        // Both ad networks share this state and screen by reference, so the two are created first.
        auto& ads = eng->provide<engine::AdStandInState>(std::make_unique<engine::AdStandInState>());
        auto& screen =
            eng->provide<engine::HouseAdvertScreen>(std::make_unique<engine::HouseAdvertScreen>(*eng));
        eng->provide<engine::DisplayAdNetwork>(
            std::make_unique<engine::StandInDisplayAds>(*eng, ads, screen));
        eng->provide<engine::VideoAdNetwork>(std::make_unique<engine::StandInVideoAds>(*eng, ads, screen));
    }
};

}  // namespace testing_support
