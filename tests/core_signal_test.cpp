// Signals: values reach their handlers, and a handler never outlives the behaviour that connected it,
// whatever the handlers do during an emit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/register.h"
#include "platform/core/signal.h"

namespace {

using engine::GameObject;
using engine::Signal;
using Lines = std::vector<std::string>;

constexpr float kSixtieth = 1.0f / 60.0f;

std::string assetsDir() {
    std::string f = __FILE__;
    return f.substr(0, f.find_last_of('/')) + "/data/assets";
}

// What each handler heard, by the name of its listener. Kept outside the listeners: a handler that
// ran for a freed listener must still leave a trace the test can read.
Lines gHeard;

class SignalListener : public engine::Behaviour {
    ENGINE_COMPONENT(SignalListener)
public:
    int handled = 0;
};
ENGINE_REGISTER(SignalListener, "TestSignalListener", "") {}

class SignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        gHeard.clear();
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{assetsDir(), 1});
    }
    void TearDown() override { eng.reset(); }

    SignalListener* listener(const std::string& name, GameObject* parent = nullptr) {
        return eng->createObject(name, parent)->addComponent<SignalListener>();
    }
    // Connects a handler of owner that notes "name:value".
    static void hear(Signal<std::string>& s, SignalListener& owner) {
        s.connect(owner, [&owner, name = owner.gameObject().name](const std::string& v) {
            gHeard.push_back(name + ":" + v);
            ++owner.handled;
        });
    }
    Lines take() { return std::exchange(gHeard, {}); }

    std::unique_ptr<engine::Engine> eng;
};

TEST_F(SignalTest, ValuesReachEveryHandlerInConnectionOrder) {
    Signal<std::string, int> rewarded;
    auto* a = listener("A");
    std::vector<std::pair<std::string, int>> got;
    rewarded.connect(*a, [&](const std::string& kind, int amount) { got.emplace_back("A " + kind, amount); });
    engine::ScopedConnection scoped =
        rewarded.connect([&](std::string kind, int amount) { got.emplace_back("free " + kind, amount); });

    rewarded.emit("gold", 50);
    rewarded.emit(std::string("life"), 1);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                       {"A gold", 50}, {"free gold", 50}, {"A life", 1}, {"free life", 1}}));
    EXPECT_EQ(rewarded.connectionCount(), 2u);

    // A handler may take its value by reference and change the caller's.
    Signal<int&> counted;
    engine::ScopedConnection add = counted.connect([](int& n) { n += 2; });
    int n = 1;
    counted.emit(n);
    EXPECT_EQ(n, 3);
}

// An owner destroyed this frame still reads as present until the end of the frame, but its handlers
// are over at once; after the end of the frame it is freed and its connection dropped.
TEST_F(SignalTest, ADestroyedOwnersHandlerIsNotCalled) {
    struct Case {
        const char* what;
        void (*destroy)(engine::Engine&, SignalListener&);
    };
    const Case cases[] = {
        {"the component", [](engine::Engine& e, SignalListener& l) { e.destroy(&l); }},
        {"its object", [](engine::Engine& e, SignalListener& l) { e.destroy(&l.gameObject()); }},
        {"its parent", [](engine::Engine& e, SignalListener& l) { e.destroy(l.gameObject().parent()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gHeard.clear();
        Signal<std::string> s;
        auto* parent = eng->createObject("Parent");
        engine::Ref<engine::GameObject> parentRef = parent;
        auto* doomed = listener("Doomed", parent);
        auto* keeper = listener("Keeper");
        hear(s, *doomed);
        hear(s, *keeper);
        engine::Ref<SignalListener> doomedRef = doomed;

        c.destroy(*eng, *doomed);
        ASSERT_TRUE(doomedRef);  // still present this frame
        s.emit("pending");
        EXPECT_EQ(take(), (Lines{"Keeper:pending"}));
        EXPECT_EQ(s.connectionCount(), 1u);

        eng->frame(kSixtieth);
        ASSERT_FALSE(doomedRef);  // freed
        s.emit("freed");
        EXPECT_EQ(take(), (Lines{"Keeper:freed"}));
        EXPECT_EQ(s.connectionCount(), 1u);
        if (parentRef) eng->destroy(parent);  // gone already when it was the one destroyed
        eng->destroy(&keeper->gameObject());
        eng->frame(kSixtieth);
    }
}

// Like contact callbacks, and unlike frame hooks, a signal reaches a disabled or inactive owner.
TEST_F(SignalTest, ADisabledOrInactiveOwnerStillHears) {
    Signal<std::string> s;
    auto* off = listener("Off");
    auto* hidden = listener("Hidden");
    hear(s, *off);
    hear(s, *hidden);
    off->setEnabled(false);
    hidden->gameObject().setActive(false);
    s.emit("x");
    EXPECT_EQ(take(), (Lines{"Off:x", "Hidden:x"}));
}

TEST_F(SignalTest, DisconnectingDuringAnEmit) {
    struct Case {
        const char* what;
        int disconnectFrom;  // the handler (0..2) that disconnects
        int victim;          // the handler it disconnects; -1: all of them
        Lines firstEmit;
        Lines secondEmit;
    };
    const Case cases[] = {
        {"itself", 1, 1, {"0", "1", "2"}, {"0", "2"}},
        {"a later one", 0, 2, {"0", "1"}, {"0", "1"}},
        {"an earlier one", 2, 0, {"0", "1", "2"}, {"1", "2"}},
        {"all of them", 1, -1, {"0", "1"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Signal<> s;
        Lines heard;
        std::vector<engine::ScopedConnection> conns(3);
        for (int i = 0; i < 3; ++i)
            conns[size_t(i)] = s.connect([&, i] {
                heard.push_back(std::to_string(i));
                if (i != c.disconnectFrom) return;
                if (c.victim < 0)
                    s.disconnectAll();
                else
                    conns[size_t(c.victim)].disconnect();
            });
        s.emit();
        EXPECT_EQ(heard, c.firstEmit);
        heard.clear();
        s.emit();
        EXPECT_EQ(heard, c.secondEmit);
    }
}

TEST_F(SignalTest, OwnerDestroyedInsideAHandler) {
    Signal<std::string> s;
    auto* a = listener("A");
    auto* b = listener("B");
    // A's first handler destroys B; B's handler, later in the same emit, is then not called.
    s.connect(*a, [&](const std::string& v) {
        gHeard.push_back("A:" + v);
        eng->destroy(&b->gameObject());
    });
    hear(s, *b);
    // A destroys itself in its second handler; its third handler is then not called either.
    s.connect(*a, [&](const std::string&) { eng->destroy(a); });
    hear(s, *a);
    auto* c = listener("C");
    hear(s, *c);

    s.emit("1");
    EXPECT_EQ(take(), (Lines{"A:1", "C:1"}));
    eng->frame(kSixtieth);
    s.emit("2");
    EXPECT_EQ(take(), (Lines{"C:2"}));
    EXPECT_EQ(s.connectionCount(), 1u);
}

// A scene switch inside a handler frees the old scene's behaviours there and then: their handlers
// later in the same emit must not run on freed objects.
TEST_F(SignalTest, OwnerFreedInsideAHandler) {
    Signal<std::string> s;
    auto* switcher = listener("Switcher");
    switcher->gameObject().dontDestroyOnLoad();
    auto* gone = listener("Gone");
    engine::Ref<SignalListener> goneRef = gone;
    s.connect(*switcher,
              [&](const std::string&) { eng->activateScene(std::make_unique<engine::Scene>("Next")); });
    hear(s, *gone);
    hear(s, *switcher);

    s.emit("x");
    EXPECT_FALSE(goneRef);
    EXPECT_EQ(take(), (Lines{"Switcher:x"}));
}

TEST_F(SignalTest, AHandlerConnectedDuringAnEmitWaitsForTheNext) {
    Signal<int> s;
    Lines heard;
    auto* a = listener("A");
    std::vector<engine::ScopedConnection> added;
    s.connect(*a, [&](int v) {
        heard.push_back("first " + std::to_string(v));
        if (v == 1) {
            // Enough new handlers to make the list grow while this handler runs.
            for (int i = 0; i < 20; ++i)
                added.push_back(s.connect([&heard, i](int w) {
                    if (i == 0) heard.push_back("new " + std::to_string(w));
                }));
            s.connect(*a, [&](int w) { heard.push_back("owned " + std::to_string(w)); });
        }
    });
    s.emit(1);
    EXPECT_EQ(heard, (Lines{"first 1"}));
    s.emit(2);
    EXPECT_EQ(heard, (Lines{"first 1", "first 2", "new 2", "owned 2"}));
}

TEST_F(SignalTest, AnEmitStopsWhenAHandlerDestroysItsSignal) {
    auto s = std::make_unique<Signal<std::string>>();
    Lines heard;
    engine::ScopedConnection first = s->connect([&](const std::string& v) {
        heard.push_back("first " + v);
        s.reset();
    });
    engine::ScopedConnection second =
        s->connect([&](const std::string& v) { heard.push_back("second " + v); });
    const std::string value = "v";
    s->emit(value);
    EXPECT_EQ(heard, (Lines{"first v"}));
    EXPECT_FALSE(first.connected());
    EXPECT_FALSE(second.connected());
}

TEST_F(SignalTest, ScopedConnectionsEndWithTheirScope) {
    Signal<int> s;
    int calls = 0;
    {
        engine::ScopedConnection c = s.connect([&](int) { ++calls; });
        s.emit(0);
        engine::ScopedConnection moved = std::move(c);
        EXPECT_FALSE(c.connected());
        EXPECT_TRUE(moved.connected());
        s.emit(0);
    }
    s.emit(0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(s.connectionCount(), 0u);

    // Assigning over a scope ends the connection it held.
    engine::ScopedConnection slot = s.connect([&](int) { calls += 10; });
    slot = s.connect([&](int) { calls += 100; });
    s.emit(0);
    EXPECT_EQ(calls, 102);

    // Released, a connection lasts as long as its signal; a handle that outlives it reads as ended.
    engine::Connection kept;
    {
        Signal<int> local;
        kept = local.connect([&](int) { ++calls; }).release();
        local.emit(0);
        EXPECT_TRUE(kept.connected());
    }
    EXPECT_EQ(calls, 103);
    EXPECT_FALSE(kept.connected());
    kept.disconnect();  // harmless
}

TEST_F(SignalTest, AnOwnersConnectionsEndEarlyWhenAsked) {
    Signal<std::string> s;
    auto* a = listener("A");
    auto* b = listener("B");
    hear(s, *a);
    engine::Connection second = s.connect(*a, [](const std::string& v) { gHeard.push_back("A2:" + v); });
    hear(s, *b);
    second.disconnect();
    EXPECT_FALSE(second.connected());
    s.emit("1");
    EXPECT_EQ(take(), (Lines{"A:1", "B:1"}));
    s.disconnect(*a);
    s.emit("2");
    EXPECT_EQ(take(), (Lines{"B:2"}));
}

// Scene events: code listeners added with an owner end with it, and a bound target destroyed this
// frame is skipped like a signal's handler.
TEST_F(SignalTest, SceneEventsFollowTheSameLifetimes) {
    engine::Event clicked;
    auto* owner = listener("Owner");
    auto* target = listener("Target");
    clicked.calls.push_back(
        {&target->gameObject(), "GameObject", "SetActive", {engine::EventArg::Kind::Bool, 0, 0, "", false}});
    int ownerCalls = 0;
    int freeCalls = 0;
    clicked.addListener(*owner, [&] { ++ownerCalls; });
    int id = clicked.addListener([&] { ++freeCalls; });
    EXPECT_EQ(clicked.listenerCount(), 2u);

    clicked.invoke();
    EXPECT_FALSE(target->gameObject().activeSelf());
    target->gameObject().setActive(true);

    eng->destroy(&owner->gameObject());
    eng->destroy(&target->gameObject());
    clicked.invoke();
    EXPECT_TRUE(target->gameObject().activeSelf()) << "a target destroyed this frame is left alone";
    EXPECT_EQ(ownerCalls, 1);
    EXPECT_EQ(freeCalls, 2);
    EXPECT_EQ(clicked.listenerCount(), 1u);

    clicked.removeListener(id);
    clicked.invoke();
    EXPECT_EQ(freeCalls, 2);
    EXPECT_EQ(clicked.listenerCount(), 0u);
}

}  // namespace
