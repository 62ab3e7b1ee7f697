// A mission driven by the autopilot, as fast as the machine allows: simulated seconds per wall-clock
// second (the "items" rate of the report).
#include <benchmark/benchmark.h>

#include "game/data/Database.h"
#include "game/level/Autopilot.h"
#include "game/level/StartPointScript.h"
#include "platform/core/log.h"
#include "platform/os/clock.h"
#include "platform/os/system_info.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/ui_system.h"

namespace {

// Plays whole missions from a fresh store and engine, with only the driving timed. Each round
// pauses the timer, opens the mission named by the argument, resumes for the frame loop and pauses
// again before anything is torn down. The simulated time of all rounds is summed and set against
// the measured time.
void BM_AutopilotMission(benchmark::State& state) {
    engine::log::setStderr(false);
    const std::string level = std::to_string(state.range(0));
    double simulated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = engine::PreferenceStore::openInMemory();
        {
            // The inner block ends the engine and all that was built on it first; the database and
            // then the store follow.
            engine::Engine eng(engine::EngineConfig{STOPLINE_DEFAULT_ASSETS, 1});
            eng.provideExternal<engine::PreferenceStore>(*store);
            // The player database asks for the machine's information (the app version) and the date.
            eng.provide<engine::LocalClock>(
                std::make_unique<engine::FixedLocalClock>(engine::LocalDateTime{2026, 1, 1, 12, 0, 0}));
            eng.provide<engine::SystemInfoSource>(
                std::make_unique<engine::FixedSystemInfo>(engine::SystemInfo{}));
            engine::PhysicsWorld physics(eng);
            engine::UiSystem ui(eng);
            eng.addSystem(&ui);
            store->setString("LoadingLevel", level);
            game::Database::Instance();
            eng.loadScene("1-ASIL BOLUM");
            eng.frame(0);
            game::Autopilot pilot(eng);
            pilot.install();
            state.ResumeTiming();
            double start = eng.time().timeExact();
            // At most 3600 frames, or 60 simulated seconds. A mission not won by then stops here,
            // and its time still counts.
            for (int frame = 0; frame < 60 * 60; ++frame) {
                eng.frame(1.0f / 60);
                auto* sp = game::StartPointScript::activeScript.get();
                if (sp && sp->winScreen && sp->winScreen->activeInHierarchy()) break;
            }
            simulated += eng.time().timeExact() - start;
            state.PauseTiming();
        }
        game::Database::DestroyInstance();
        // The library stops the timer itself after the last round, so every round has to leave it
        // running.
        state.ResumeTiming();
    }
    // Items are whole numbers: 95.7 simulated seconds count as 95. The counter below keeps the
    // fraction.
    state.SetItemsProcessed(int64_t(simulated));
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutopilotMission)->Arg(5)->Arg(40)->Arg(70)->Unit(benchmark::kMillisecond);

}  // namespace
