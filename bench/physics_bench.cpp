// Cost of one physics step of a town block: 300 static boxes (walls and kerbs at all angles), 20 cones
// and the bus driving a circle through them; through PhysicsWorld, and Box2D stepping the same bodies
// alone, with a body for each static box and with them all as fixtures of one static body (as the
// platform lays them out). The difference to the latter is what the platform adds: syncing transforms
// both ways, the contact pass after the step, and the callbacks.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace {

constexpr float kDt = engine::Time::kFixedDeltaTime;
constexpr float kCircle = 30;       // m, radius of the bus's round
constexpr float kTurnRate = 0.25f;  // rad/s around it

struct BoxSpec {
    float x, z, yaw, width, length, mass;
};

struct Town {
    std::vector<BoxSpec> statics, props;
    BoxSpec bus{kCircle, 0, 0, 2.5f, 9, 1500};

    Town() {
        for (int i = 0; i < 15; ++i)
            for (int j = 0; j < 20; ++j)
                statics.push_back(
                    {float(i) * 12 - 84, float(j) * 12 - 114, float((i * 37 + j * 53) % 180), 6, 2, 0});
        // Cones on the bus's round.
        for (int k = 0; k < 20; ++k) {
            float a = float(k) * 0.3f + 0.2f;
            props.push_back({kCircle * std::cos(a), kCircle * std::sin(a), 0, 0.5f, 0.5f, 3});
        }
    }
};

// The bus keeps driving its circle, whatever it hits.
b2Vec2 busVelocity(int step) {
    float a = kTurnRate * kDt * float(step);
    float speed = kTurnRate * kCircle;
    return {-std::sin(a) * speed, std::cos(a) * speed};
}

struct PlatformTown {
    engine::Engine eng{engine::EngineConfig{STOPLINE_DEFAULT_ASSETS, 1}};
    engine::PhysicsWorld world{eng};
    engine::Rigidbody* bus = nullptr;

    explicit PlatformTown(const Town& town) {
        engine::log::setStderr(false);
        auto place = [&](const char* name, const BoxSpec& s) {
            engine::GameObject* g = eng.createObject(name);
            g->transform().setPosition({s.x, 0, s.z});
            g->transform().setEulerAngles({0, s.yaw, 0});
            g->addComponent<engine::BoxCollider>()->setSize({s.width, 2, s.length});
            if (s.mass <= 0) return static_cast<engine::Rigidbody*>(nullptr);
            auto* rb = g->addComponent<engine::Rigidbody>();
            rb->mass = s.mass;
            rb->drag = 0.5f;
            return rb;
        };
        for (auto& s : town.statics) place("Wall", s);
        for (auto& s : town.props) place("Cone", s);
        bus = place("Bus", town.bus);
    }
};

struct RawTown {
    b2World world{b2Vec2(0, 0)};
    b2Body* bus = nullptr;

    RawTown(const Town& town, bool sharedStatics) {
        world.SetAllowSleeping(false);  // as PhysicsWorld runs it
        b2BodyDef groundDef;
        b2Body* ground = sharedStatics ? world.CreateBody(&groundDef) : nullptr;
        auto place = [&](const BoxSpec& s) {
            if (sharedStatics && s.mass <= 0) {
                b2PolygonShape shape;
                shape.SetAsBox(s.width / 2, s.length / 2, {s.x, s.z}, -s.yaw * engine::kDegToRad);
                b2FixtureDef fd;
                fd.shape = &shape;
                fd.friction = 0.6f;
                ground->CreateFixture(&fd);
                return ground;
            }
            b2BodyDef def;
            def.type = s.mass > 0 ? b2_dynamicBody : b2_staticBody;
            def.position.Set(s.x, s.z);
            def.angle = -s.yaw * engine::kDegToRad;
            def.linearDamping = s.mass > 0 ? 0.5f : 0.0f;
            def.angularDamping = 0.05f;
            b2Body* b = world.CreateBody(&def);
            b2PolygonShape shape;
            shape.SetAsBox(s.width / 2, s.length / 2);
            b2FixtureDef fd;
            fd.shape = &shape;
            fd.density = 1;
            fd.friction = 0.6f;
            b->CreateFixture(&fd);
            if (s.mass > 0) {
                b2MassData m;
                b->GetMassData(&m);
                m.I *= s.mass / m.mass;
                m.mass = s.mass;
                b->SetMassData(&m);
            }
            return b;
        };
        for (auto& s : town.statics) place(s);
        for (auto& s : town.props) place(s);
        bus = place(town.bus);
    }
};

void BM_PhysicsWorldStep(benchmark::State& state) {
    Town town;
    PlatformTown t(town);
    int step = 0;
    for (auto _ : state) {
        b2Vec2 v = busVelocity(step++);
        t.bus->setVelocity({v.x, 0, v.y});
        t.world.onFixedStep(kDt);
    }
    state.counters["bodies"] = double(t.world.bodyCount());
}
BENCHMARK(BM_PhysicsWorldStep)->Unit(benchmark::kMicrosecond);

void BM_Box2DStepAlone(benchmark::State& state) {
    Town town;
    RawTown t(town, state.range(0) != 0);
    int step = 0;
    for (auto _ : state) {
        t.bus->SetLinearVelocity(busVelocity(step++));
        t.world.Step(kDt, engine::PhysicsWorld::kVelocityIterations,
                     engine::PhysicsWorld::kPositionIterations);
    }
    state.counters["bodies"] = double(t.world.GetBodyCount());
}
// Argument: 0 a body for each static box, 1 all of them on one static body.
BENCHMARK(BM_Box2DStepAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
