// Costs of the foundation: list membership over the store, one store write, loading the largest
// scene, one frame of a thousand behaviours, and component lookups by type.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <unordered_set>

#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/behaviour.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/core/scene_loader.h"
#include "platform/os/clock.h"
#include "platform/os/system_info.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/mesh_renderer.h"

namespace {

// Times the platform's basic operations, each benchmark on a fixture of its own that is built
// before the timed loop. World joins an in-memory store to an engine and provides the two services
// the player database asks for, so Database::Instance() may be called once a World exists.
// SixComponents and LevelWorld derive from it and can use its engine in their own initialisers and
// constructors. The store, hash set and scene file benchmarks run without a World. Results pass
// through DoNotOptimize, which keeps the compiler from dropping a lookup whose answer nobody
// reads.
struct World {
    // Declared before the engine, which is handed a reference to it: members are destroyed in
    // reverse order, so the store outlives the engine.
    std::unique_ptr<engine::PreferenceStore> store = engine::PreferenceStore::openInMemory();
    engine::Engine eng{engine::EngineConfig{STOPLINE_DEFAULT_ASSETS, 1}};
    World() {
        engine::log::setStderr(false);
        eng.provideExternal<engine::PreferenceStore>(*store);
        // The player database asks for the machine's information (the app version) and the date.
        eng.provide<engine::LocalClock>(
            std::make_unique<engine::FixedLocalClock>(engine::LocalDateTime{2026, 1, 1, 12, 0, 0}));
        eng.provide<engine::SystemInfoSource>(
            std::make_unique<engine::FixedSystemInfo>(engine::SystemInfo{}));
    }
    // A destructor's body runs before the members go, so the database is destroyed while its store
    // and engine still exist. Worlds that never asked for the database come through here too, as
    // in BM_FrameWith1000Behaviours, so the call has to be harmless without an instance.
    ~World() { game::Database::DestroyInstance(); }
};

// The worst case the game meets: all 90 levels unlocked, looking up the last one.
void BM_CheckLevel90(benchmark::State& state) {
    World w;
    game::Database& db = game::Database::Instance();
    // Stores the whole configured list as the player's levels, outside the timing; the loop
    // measures lookups alone.
    db.Levels(game::GameConfigs::Levels);
    const std::string key = "FunMap20";  // built once, as for the hash set below
    for (auto _ : state) benchmark::DoNotOptimize(db.CheckLevel(key));
}
BENCHMARK(BM_CheckLevel90);

// The yardstick for BM_CheckLevel90: the same names and the same key, but the set is filled once
// beforehand, so an iteration pays for one hash and one probe.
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

// The yardstick for BM_CheckLevelMiss. A miss still has to hash the key, but it is compared only
// with names that share its bucket, not with the whole list.
void BM_HashSetMiss90(benchmark::State& state) {
    std::unordered_set<std::string> set(game::GameConfigs::Levels.begin(), game::GameConfigs::Levels.end());
    const std::string key = "71";
    for (auto _ : state) benchmark::DoNotOptimize(set.count(key));
}
BENCHMARK(BM_HashSetMiss90);

void BM_StoreWriteOnDisk(benchmark::State& state) {
    engine::log::setStderr(false);
    // The process id in the name keeps two benchmark runs on one machine out of each other's
    // directory.
    auto dir = std::filesystem::temp_directory_path() / ("stopline-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto opened = engine::PreferenceStore::open((dir / "prefs.db").string());
    int i = 0;
    // The value goes up by one each time, so no write repeats the number that is already stored.
    for (auto _ : state) opened.store->setInt("Gold", i++);
    // The store is let go before the directory that holds its file is removed.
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
    // Only a strictly larger file replaces the choice, so of two equal ones the earlier in the
    // build list stays. This overload of file_size throws if a listed scene has no file.
    for (auto& name : loader.buildList()) {
        auto s =
            std::filesystem::file_size(std::string(STOPLINE_DEFAULT_ASSETS) + "/scenes/" + name + ".json");
        // The comma joins both assignments under the one condition; the name and its size must
        // change together.
        if (s > size) size = s, largest = name;
    }
    state.SetLabel(largest);
    for (auto _ : state) {
        auto r = loader.loadScene(largest);
        // SkipWithError does not leave the loop body. The next line still runs, with a null
        // pointer that it only passes on. The scene is freed at the end of each iteration, so the
        // figure includes tearing it down as well as loading it.
        if (!r.scene) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.scene.get());
    }
}
BENCHMARK(BM_LoadLargestScene)->Unit(benchmark::kMillisecond);

// Does one multiplication and one addition per update, so that a frame of a thousand of them shows
// mainly what the engine spends on reaching each behaviour. A frame of 1/60 s adds 1.5 to the
// angle.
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
    // One frame ahead of the timing takes whatever the new behaviours need only on their first
    // frame.
    w.eng.frame(1.0f / 60);
    for (auto _ : state) w.eng.frame(1.0f / 60);
}
BENCHMARK(BM_FrameWith1000Behaviours)->Unit(benchmark::kMicrosecond);

// Lookups by type. Six behaviours on one object, two of them related, as a bus carries them; the
// lookups take the last one, a base class that finds its derived class, and a type that is absent.
class LookupA : public engine::Behaviour {
    ENGINE_COMPONENT(LookupA)
};
class LookupB : public engine::Behaviour {
    ENGINE_COMPONENT(LookupB)
};
class LookupC : public engine::Behaviour {
    ENGINE_COMPONENT(LookupC)
};
class LookupD : public engine::Behaviour {
    ENGINE_COMPONENT(LookupD)
};
class LookupBase : public engine::Behaviour {
    ENGINE_COMPONENT(LookupBase)
};
class LookupDerived : public LookupBase {
    ENGINE_COMPONENT(LookupDerived)
};
class LookupLast : public engine::Behaviour {
    ENGINE_COMPONENT(LookupLast)
};
class LookupAbsent : public engine::Behaviour {
    ENGINE_COMPONENT(LookupAbsent)
};
ENGINE_REGISTER(LookupA, "BenchLookupA", "") {}
ENGINE_REGISTER(LookupB, "BenchLookupB", "") {}
ENGINE_REGISTER(LookupC, "BenchLookupC", "") {}
ENGINE_REGISTER(LookupD, "BenchLookupD", "") {}
ENGINE_REGISTER(LookupBase, "BenchLookupBase", "") {}
// The last argument names the base class by its registered name. It has to match both the name
// LookupBase is registered under and the C++ base class.
ENGINE_REGISTER(LookupDerived, "BenchLookupDerived", "BenchLookupBase") {}
ENGINE_REGISTER(LookupLast, "BenchLookupLast", "") {}
ENGINE_REGISTER(LookupAbsent, "BenchLookupAbsent", "") {}

// The order of the additions is what the benchmarks depend on. LookupLast goes in sixth, and
// LookupDerived third. No plain LookupBase is added, so a search for the base can succeed only
// through the derived class, and LookupAbsent is left out on purpose for the search that fails.
struct SixComponents : World {
    engine::GameObject* obj = eng.createObject("Bus");
    SixComponents() {
        obj->addComponent<LookupA>();
        obj->addComponent<LookupB>();
        obj->addComponent<LookupDerived>();
        obj->addComponent<LookupC>();
        obj->addComponent<LookupD>();
        obj->addComponent<LookupLast>();
    }
};

void BM_GetComponentLastOfSix(benchmark::State& state) {
    SixComponents w;
    for (auto _ : state) benchmark::DoNotOptimize(w.obj->getComponent<LookupLast>());
}
BENCHMARK(BM_GetComponentLastOfSix);

void BM_GetComponentBaseOfSix(benchmark::State& state) {
    SixComponents w;
    // The expected match is the third component, LookupDerived, so this tests relatedness and not
    // just equal types.
    for (auto _ : state) benchmark::DoNotOptimize(w.obj->getComponent<LookupBase>());
}
BENCHMARK(BM_GetComponentBaseOfSix);

void BM_GetComponentAbsentOfSix(benchmark::State& state) {
    SixComponents w;
    for (auto _ : state) benchmark::DoNotOptimize(w.obj->getComponent<LookupAbsent>());
}
BENCHMARK(BM_GetComponentAbsentOfSix);

// The level scene, all of it active: a lookup of an absent type walks every object.
struct LevelWorld : World {
    // Stays 0 when the scene fails to load, because the constructor then returns early. The
    // benchmarks read it as the sign of failure and must check it before they search.
    size_t objects = 0;
    LevelWorld() {
        // Written before the scene is activated: the scene is the same for every mission, and this
        // entry picks the mission.
        store->setString("LoadingLevel", "40");
        auto r = eng.loader().loadScene("1-ASIL BOLUM");
        if (!r.scene) return;
        // Ownership moves to the engine here and r.scene is empty afterwards, which is why the
        // count below goes through activeScene().
        eng.activateScene(std::move(r.scene));
        // Runs before the count, so that changes the scene makes to its objects in the first frame
        // are included.
        eng.frame(1.0f / 60);
        // A std::function, since the lambda has to call itself by name. It counts an object and
        // then descends: a root with two childless children adds 3.
        std::function<void(const engine::GameObject&)> count = [&](const engine::GameObject& g) {
            ++objects;
            for (auto& ch : g.children()) count(*ch);
        };
        for (auto& root : eng.activeScene().roots()) count(*root);
    }
};

void BM_FindObjectOfTypeAbsentInLevel(benchmark::State& state) {
    LevelWorld w;
    if (!w.objects) return state.SkipWithError("the level scene did not load");
    state.SetLabel(std::to_string(w.objects) + " objects");
    for (auto _ : state) benchmark::DoNotOptimize(w.eng.findObjectOfType<LookupAbsent>(true));
}
BENCHMARK(BM_FindObjectOfTypeAbsentInLevel)->Unit(benchmark::kMicrosecond);

void BM_FindObjectsOfTypeMeshRendererInLevel(benchmark::State& state) {
    LevelWorld w;
    if (!w.objects) return state.SkipWithError("the level scene did not load");
    // An extra search before the timing, just to put the number of matches into the label.
    size_t found = w.eng.findObjectsOfType<engine::MeshRenderer>(true).size();
    state.SetLabel(std::to_string(w.objects) + " objects, " + std::to_string(found) + " found");
    // Each iteration also builds and frees the list of results, so the figure grows with the
    // matches and not only with the objects walked.
    for (auto _ : state) benchmark::DoNotOptimize(w.eng.findObjectsOfType<engine::MeshRenderer>(true));
}
BENCHMARK(BM_FindObjectsOfTypeMeshRendererInLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
