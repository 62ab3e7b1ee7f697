// Costs of models in a headless run: reading a bus file (what the first bus of a process pays), and
// building its node tree as objects from the shared cache (what every further bus pays). Neither
// decodes a vertex or a pixel.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/model.h"
#include "platform/render/model_cache.h"
#include "platform/render/model_instance.h"

namespace {

const std::string kBus = std::string(STOPLINE_DEFAULT_ASSETS) + "/models/citybus.glb";

void BM_ModelReadBusFile(benchmark::State& state) {
    for (auto _ : state) {
        std::string why;
        auto m = engine::Model::load(kBus, &why);
        if (!m) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_ModelReadBusFile)->Unit(benchmark::kMicrosecond);

void BM_ModelInstanceBuildsBusTree(benchmark::State& state) {
    engine::log::setStderr(false);
    engine::Engine eng{engine::EngineConfig{STOPLINE_DEFAULT_ASSETS, 1}};
    engine::loadModelCached(kBus);
    for (auto _ : state) {
        engine::GameObject* g = eng.createObject("Bus");
        g->setActive(false);
        g->addComponent<engine::ModelInstance>()->model = "models/citybus.glb";
        g->setActive(true);
        state.PauseTiming();
        eng.destroy(g);
        eng.frame(0.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModelInstanceBuildsBusTree)->Unit(benchmark::kMicrosecond);

}  // namespace
