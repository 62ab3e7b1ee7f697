// One frame of the level scene while the autopilot drives mission 40: the logic a headless run pays
// per frame (behaviours, physics, the interface's pointer handling), with no drawing.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/data/Database.h"
#include "game/level/Autopilot.h"
#include "game/level/StartPointScript.h"
#include "platform/ads/stand_in_display_ads.h"
#include "platform/ads/stand_in_video_ads.h"
#include "platform/analytics/analytics.h"
#include "platform/audio/audio_backend.h"
#include "platform/core/log.h"
#include "platform/input/scripted_input.h"
#include "platform/net/scripted_web_client.h"
#include "platform/os/os.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/render_backend.h"
#include "platform/ui/ui_system.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A mission opened and driven past its start, ready to be stepped frame by frame.
struct DrivenLevel {
    // First member, so it is destroyed last, after the destructor has taken down everything that
    // was given the engine or the store.
    std::unique_ptr<engine::PreferenceStore> store = engine::PreferenceStore::openInMemory();
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<engine::PhysicsWorld> physics;
    std::unique_ptr<engine::UiSystem> ui;
    std::unique_ptr<game::Autopilot> pilot;

    explicit DrivenLevel(const std::string& level) {
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{STOPLINE_DEFAULT_ASSETS, 1});
        eng->provideExternal<engine::PreferenceStore>(*store);
        // The stand-ins a headless run of the game plays with.
        eng->provide<engine::LocalClock>(std::make_unique<engine::SystemLocalClock>());
        engine::SystemInfo info;
        info.operatingSystem = "Linux";
        info.memoryMB = 8192;
        eng->provide<engine::SystemInfoSource>(std::make_unique<engine::FixedSystemInfo>(info));
        eng->provide<engine::LinkOpener>(std::make_unique<engine::RecordingLinkOpener>());
        eng->provide<engine::RenderBackend>(std::make_unique<engine::NullRenderer>());
        auto audio = std::make_unique<engine::NullAudioBackend>();
        // A run covers many thousands of frames, so the silent backend is told not to keep a
        // record.
        audio->recording = false;
        eng->provide<engine::AudioBackend>(std::move(audio));
        eng->provide<engine::InputBackend>(std::make_unique<engine::ScriptedInput>(*eng), true);
        eng->provide<engine::WebClient>(std::make_unique<engine::ScriptedWebClient>());
        auto& ads = eng->provide<engine::AdStandInState>(std::make_unique<engine::AdStandInState>());
        auto& screen =
            eng->provide<engine::HouseAdvertScreen>(std::make_unique<engine::HouseAdvertScreen>(*eng));
        eng->provide<engine::DisplayAdNetwork>(
            std::make_unique<engine::StandInDisplayAds>(*eng, ads, screen));
        eng->provide<engine::VideoAdNetwork>(std::make_unique<engine::StandInVideoAds>(*eng, ads, screen));
        eng->provide<engine::Analytics>(std::make_unique<engine::RecordingAnalytics>());
        physics = std::make_unique<engine::PhysicsWorld>(*eng);
        ui = std::make_unique<engine::UiSystem>(*eng);
        eng->addSystem(ui.get());
        // Has to be in the store before the scene loads, since the scene name is the same for
        // every mission.
        store->setString("LoadingLevel", level);
        game::Database::Instance();
        eng->loadScene("1-ASIL BOLUM");
        // A frame of zero length lets the loaded scene come up without simulated time passing,
        // before the autopilot is created.
        eng->frame(0);
        pilot = std::make_unique<game::Autopilot>(*eng);
        pilot->install();
        // Past the start: the engine is running and the bus under way.
        for (int i = 0; i < 300; ++i) eng->frame(kFrame);
    }
    // The autopilot, the interface and the physics were all built on the engine, so they go before
    // it. The database follows while the store, a member, still exists.
    ~DrivenLevel() {
        pilot.reset();
        ui.reset();
        physics.reset();
        eng.reset();
        game::Database::DestroyInstance();
    }
    // Reports a win only. Without an active start point script, or without a win screen on it, the
    // answer is false and the benchmark simply keeps stepping.
    bool finished() const {
        auto* sp = game::StartPointScript::activeScript.get();
        return sp && sp->winScreen && sp->winScreen->activeInHierarchy();
    }
};

void BM_LevelSceneFrame(benchmark::State& state) {
    engine::log::setStderr(false);
    auto run = std::make_unique<DrivenLevel>("40");
    // Read after the constructor has run its 300 frames, so the five simulated seconds of the
    // approach are left out of the counts.
    uint64_t frames = 0, rebuilds = 0, rebuildsBefore = run->ui->drawListRebuilds();
    uint64_t checks = 0, checksBefore = run->ui->drawListChecks();
    for (auto _ : state) {
        run->eng->frame(kFrame);
        ++frames;
        // A won mission stands still; open it again (rarely: a mission is some ten thousand frames).
        if (run->finished()) {
            state.PauseTiming();
            // The counters disappear with this run's interface, so their growth is saved before
            // the reset.
            rebuilds += run->ui->drawListRebuilds() - rebuildsBefore;
            checks += run->ui->drawListChecks() - checksBefore;
            // The old run must be gone before the new one is built. A plain assignment would
            // construct the new level first, and the old destructor would then destroy the
            // Database singleton the new level is using.
            run.reset();
            run = std::make_unique<DrivenLevel>("40");
            // The new interface has its own counters, already advanced by the approach, so the
            // starting points are taken afresh.
            rebuildsBefore = run->ui->drawListRebuilds();
            checksBefore = run->ui->drawListChecks();
            state.ResumeTiming();
        }
    }
    // Adds the share of the last run, which the loop has not counted because it ended without a
    // swap.
    rebuilds += run->ui->drawListRebuilds() - rebuildsBefore;
    checks += run->ui->drawListChecks() - checksBefore;
    // The maximum guards the division when no frame was run. As an example, 30 rebuilds in 1200
    // frames give 0.025.
    state.counters["draw_list_walks_per_frame"] = double(rebuilds) / double(std::max<uint64_t>(frames, 1));
    state.counters["draw_list_checks_per_frame"] = double(checks) / double(std::max<uint64_t>(frames, 1));
}
BENCHMARK(BM_LevelSceneFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
