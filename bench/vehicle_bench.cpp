// Cost of driving: one physics step of a bus turning on full throttle, with and without the controller,
// so the handling model's own share of a step can be read off.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

struct Road {
    engine::Engine eng{engine::EngineConfig{STOPLINE_DEFAULT_ASSETS, 1}};
    engine::PhysicsWorld world{eng};

    explicit Road(bool controlled) {
        engine::log::setStderr(false);
        engine::GameObject* bus = eng.createObject("bus");
        bus->addComponent<engine::Rigidbody>()->mass = 9000;
        engine::GameObject* body = eng.createObject("Body", bus);
        body->transform().setLocalPosition({0, 1.5f, 0});
        body->addComponent<engine::BoxCollider>()->setSize({2.5f, 3, 9});
        if (controlled) {
            auto* vc = bus->addComponent<engine::VehicleController>();
            vc->semiAutomaticGearbox = true;
            vc->StartEngine();
        } else {
            bus->getComponent<engine::Rigidbody>()->setVelocity({0, 0, 10});
        }
        engine::Input::of(eng).setKey(engine::Key::W, true);
        engine::Input::of(eng).setKey(engine::Key::D, true);
        eng.runFor(2, engine::Time::kFixedDeltaTime);
    }
};

void BM_BusStep(benchmark::State& state) {
    Road road(state.range(0) != 0);
    for (auto _ : state) road.eng.frame(engine::Time::kFixedDeltaTime);
}
BENCHMARK(BM_BusStep)->Arg(0)->Arg(1)->ArgName("controlled");

}  // namespace
