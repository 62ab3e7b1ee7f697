// Costs of the foundation: list membership over the store, one store write, loading the largest
// scene, and one frame of a thousand behaviours.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unordered_set>

#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/behaviour.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/core/scene_loader.h"
#include "platform/prefs/preference_store.h"

namespace {

struct World {
    std::unique_ptr<engine::PreferenceStore> store = engine::PreferenceStore::openInMemory();
    engine::Engine eng{engine::EngineConfig{STOPLINE_DEFAULT_ASSETS, 1}};
    World() {
        engine::log::setStderr(false);
        eng.provideExternal<engine::PreferenceStore>(*store);
    }
    ~World() { game::Database::DestroyInstance(); }
};

// The worst case the game meets: all 90 levels unlocked, looking up the last one.
void BM_CheckLevel90(benchmark::State& state) {
    World w;
    game::Database& db = game::Database::Instance();
    db.Levels(game::GameConfigs::Levels);
    const std::string key = "FunMap20";  // built once, as for the hash set below
    for (auto _ : state) benchmark::DoNotOptimize(db.CheckLevel(key));
}
BENCHMARK(BM_CheckLevel90);

void BM_HashSetLookup90(benchmark::State& state) {
    std::unordered_set<std::string> set(game::GameConfigs::Levels.begin(), game::GameConfigs::Levels.end());
    std::string key = "FunMap20";
    for (auto _ : state) benchmark::DoNotOptimize(set.count(key));
}
BENCHMARK(BM_HashSetLookup90);

// A name that is not in the list, against the same miss in a hash set.
void BM_CheckLevelMiss(benchmark::State& state) {
    World w;
    game::Database& db = game::Database::Instance();
    db.Levels(game::GameConfigs::Levels);
    const std::string key = "71";
    for (auto _ : state) benchmark::DoNotOptimize(db.CheckLevel(key));
}
BENCHMARK(BM_CheckLevelMiss);

void BM_HashSetMiss90(benchmark::State& state) {
    std::unordered_set<std::string> set(game::GameConfigs::Levels.begin(), game::GameConfigs::Levels.end());
    const std::string key = "71";
    for (auto _ : state) benchmark::DoNotOptimize(set.count(key));
}
BENCHMARK(BM_HashSetMiss90);

void BM_StoreWriteOnDisk(benchmark::State& state) {
    engine::log::setStderr(false);
    auto dir = std::filesystem::temp_directory_path() / ("stopline-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto opened = engine::PreferenceStore::open((dir / "prefs.db").string());
    int i = 0;
    for (auto _ : state) opened.store->setInt("Gold", i++);
    opened.store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreWriteOnDisk);

void BM_LoadLargestScene(benchmark::State& state) {
    engine::log::setStderr(false);
    engine::SceneLoader loader(STOPLINE_DEFAULT_ASSETS);
    // The largest scene of the build list, by file size.
    std::string largest;
    uintmax_t size = 0;
    for (auto& name : loader.buildList()) {
        auto s =
            std::filesystem::file_size(std::string(STOPLINE_DEFAULT_ASSETS) + "/scenes/" + name + ".json");
        if (s > size) size = s, largest = name;
    }
    state.SetLabel(largest);
    for (auto _ : state) {
        auto r = loader.loadScene(largest);
        if (!r.scene) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.scene.get());
    }
}
BENCHMARK(BM_LoadLargestScene)->Unit(benchmark::kMillisecond);

class Spinner : public engine::Behaviour {
    ENGINE_COMPONENT(Spinner)
public:
    float angle = 0;
    void onUpdate() override { angle += 90.0f * time().deltaTime(); }
};
ENGINE_REGISTER(Spinner, "BenchSpinner", "") {}

void BM_FrameWith1000Behaviours(benchmark::State& state) {
    World w;
    for (int i = 0; i < 1000; ++i) w.eng.createObject("Obj" + std::to_string(i))->addComponent<Spinner>();
    w.eng.frame(1.0f / 60);
    for (auto _ : state) w.eng.frame(1.0f / 60);
}
BENCHMARK(BM_FrameWith1000Behaviours)->Unit(benchmark::kMicrosecond);

}  // namespace
