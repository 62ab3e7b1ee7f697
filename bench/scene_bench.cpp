// Opening the level scene as the game does: the file read and parsed, every object built, and the
// first frame run (the behaviours' start, the physics bodies, the interface).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "game/data/Database.h"
#include "platform/core/engine.h"
#include "platform/core/json_document.h"
#include "platform/core/log.h"
#include "platform/core/scene_loader.h"
#include "platform/os/clock.h"
#include "platform/os/system_info.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/ui_system.h"

namespace {

const char* const kLevelScene = "1-ASIL BOLUM";

void BM_OpenLevelSceneAndFirstFrame(benchmark::State& state) {
    engine::log::setStderr(false);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = engine::PreferenceStore::openInMemory();
        {
            engine::Engine eng(engine::EngineConfig{STOPLINE_DEFAULT_ASSETS, 1});
            eng.provideExternal<engine::PreferenceStore>(*store);
            // The level's behaviours read the player database, which asks for the machine and the date.
            eng.provide<engine::LocalClock>(
                std::make_unique<engine::FixedLocalClock>(engine::LocalDateTime{2026, 1, 1, 12, 0, 0}));
            eng.provide<engine::SystemInfoSource>(
                std::make_unique<engine::FixedSystemInfo>(engine::SystemInfo{}));
            engine::PhysicsWorld physics(eng);
            engine::UiSystem ui(eng);
            eng.addSystem(&ui);
            store->setString("LoadingLevel", "40");
            game::Database::Instance();
            state.ResumeTiming();
            eng.loadScene(kLevelScene);
            eng.frame(1.0f / 60);
            if (eng.activeScene().name() != kLevelScene) state.SkipWithError("the level scene did not open");
            state.PauseTiming();
        }
        game::Database::DestroyInstance();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenLevelSceneAndFirstFrame)->Unit(benchmark::kMillisecond);

// The parse alone, for comparison with the whole opening.
void BM_ParseLevelSceneFile(benchmark::State& state) {
    std::ifstream in(std::string(STOPLINE_DEFAULT_ASSETS) + "/scenes/" + kLevelScene + ".json",
                     std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string text = buf.str();
    state.SetLabel(std::to_string(text.size()) + " bytes");
    for (auto _ : state) {
        auto doc = engine::JsonDocument::parse(text);
        if (!doc.ok()) state.SkipWithError(doc.error().c_str());
        benchmark::DoNotOptimize(doc.root());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseLevelSceneFile)->Unit(benchmark::kMillisecond);

}  // namespace
