// Costs of the web client inside a frame: a frame with plain-HTTP loopback downloads in flight against
// one without, and the longest frame while a 50 MB answer is read and cut off at the body cap.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "http_test_server.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/net/curl_web_client.h"

namespace {

using testing_support::HttpTestServer;

// Frames with `state.range(0)` downloads in flight: the server sends one byte every 20 ms of a body
// of unannounced length that never ends within the run, so every transfer stays open and is polled
// each frame.
void BM_FrameWithDownloadsInFlight(benchmark::State& state) {
    engine::log::setStderr(false);
    HttpTestServer server;
    server.route("/slow", HttpTestServer::Route::stream(1u << 30, false, 20));
    engine::Engine e({STOPLINE_DEFAULT_ASSETS, 1});
    auto& web = e.provide<engine::WebClient>(std::make_unique<engine::CurlWebClient>());
    const int downloads = int(state.range(0));
    for (int i = 0; i < downloads; ++i)
        web.get({server.url("/slow"), 3600.0f}, [](const engine::WebResponse&) {});
    // Connected and receiving before the measurement starts.
    for (int i = 0; i < 50; ++i) {
        e.frame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (auto _ : state) e.frame(1.0f / 60.0f);
    if (web.transfers() != size_t(downloads)) state.SkipWithError("a download ended early");
    server.stop();
}
BENCHMARK(BM_FrameWithDownloadsInFlight)->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

// One whole download of a 50 MB answer as fast as loopback sends it, with its length announced (refused
// at the headers) and without (read up to the cap); reports the longest frame.
void BM_LongestFrameDuringA50MBDownload(benchmark::State& state) {
    engine::log::setStderr(false);
    HttpTestServer server;
    server.route("/huge", HttpTestServer::Route::stream(50u << 20, state.range(0) != 0));
    double longest = 0;
    int frames = 0;
    for (auto _ : state) {
        engine::Engine e({STOPLINE_DEFAULT_ASSETS, 1});
        auto& web = e.provide<engine::WebClient>(std::make_unique<engine::CurlWebClient>());
        bool failed = false;
        web.get({server.url("/huge")}, [&](const engine::WebResponse& r) { failed = r.networkError; });
        while (web.pending() > 0) {
            auto t0 = std::chrono::steady_clock::now();
            e.frame(1.0f / 60.0f);
            longest = std::max(
                longest,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            ++frames;
        }
        if (!failed) state.SkipWithError("the 50 MB answer was not refused");
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    server.stop();
}
BENCHMARK(BM_LongestFrameDuringA50MBDownload)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
