// One advert round headless: a rewarded request, the load that replaces it, the shown house advert
// with its countdown and close, and the payment. The figure that matters is max_frame_ms, the
// longest single frame of all rounds: an advert must not make the game stutter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "game/ads/AdCalls.h"
#include "game/data/Database.h"
#include "platform/ads/house_advert_screen.h"
#include "platform/ads/stand_in_display_ads.h"
#include "platform/ads/stand_in_video_ads.h"
#include "platform/analytics/analytics.h"
#include "platform/core/log.h"
#include "platform/os/clock.h"
#include "platform/os/system_info.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/ui_system.h"

namespace {

class NullAnalytics : public engine::Analytics {
public:
    void logEvent(std::string_view, const Params&) override {}
};

void BM_RewardedAdvertRound(benchmark::State& state) {
    engine::log::setStderr(false);
    auto store = engine::PreferenceStore::openInMemory();
    engine::Engine eng{engine::EngineConfig{STOPLINE_DEFAULT_ASSETS, 1}};
    // The engine gets a reference and the local pointer keeps ownership. The store is declared
    // before the engine, so it is destroyed after it.
    eng.provideExternal<engine::PreferenceStore>(*store);
    engine::SystemInfo info;
    info.operatingSystem = "Linux 6.1.0 x86_64";
    info.memoryMB = 8192;
    eng.provide<engine::SystemInfoSource>(std::make_unique<engine::FixedSystemInfo>(info));
    eng.provide<engine::Analytics>(std::make_unique<NullAnalytics>());
    eng.provide<engine::LocalClock>(
        std::make_unique<engine::FixedLocalClock>(engine::LocalDateTime{2026, 12, 22, 10, 0, 0}));
    auto& ads = eng.provide<engine::AdStandInState>(std::make_unique<engine::AdStandInState>());
    auto& screen = eng.provide<engine::HouseAdvertScreen>(std::make_unique<engine::HouseAdvertScreen>(eng));
    eng.provide<engine::DisplayAdNetwork>(std::make_unique<engine::StandInDisplayAds>(eng, ads, screen));
    eng.provide<engine::VideoAdNetwork>(std::make_unique<engine::StandInVideoAds>(eng, ads, screen));
    engine::UiSystem ui(eng);
    eng.addSystem(&ui);
    eng.createObject("AdCalls")->addComponent<game::AdCalls>()->Display_Rewarded_Android = "rewarded";
    // Fetched after the store, the system information and the clock are in place, as the database
    // relies on them.
    game::Database& db = game::Database::Instance();
    const float dt = 1.0f / 60.0f;
    // Two simulated seconds, about 120 frames, keep the start-up work out of the measured rounds.
    eng.runFor(2.0f, dt);

    double longest = 0;
    long frames = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        // The loop below takes any change from this balance as the payment, so a reward that left
        // the balance as it was would keep the round from ending.
        int gold = db.Gold();
        game::AdCalls::instance->RewardVideo("100");
        // Until paid, closed and the next rewarded advert loaded.
        while (db.Gold() == gold || screen.showing() || !game::AdCalls::instance->rewardedAd->IsLoaded()) {
            auto t0 = Clock::now();
            eng.frame(dt);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            longest = std::max(longest, ms);
            ++frames;
        }
    }
    state.counters["max_frame_ms"] = longest;
    // An average over the rounds: 1200 frames in 3 rounds give 400.
    state.counters["frames_per_round"] = double(frames) / double(state.iterations());
    game::Database::DestroyInstance();
}
BENCHMARK(BM_RewardedAdvertRound)->Unit(benchmark::kMillisecond);

}  // namespace
