// The engine's services: the registry, the stand-ins' delivery through the frame, scripted input, the
// fixed clock's days, and the libcurl web client against a server of its own on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/stand_in_display_ads.h"
#include "platform/ads/stand_in_video_ads.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/net/curl_web_client.h"
#include "platform/net/scripted_web_client.h"
#include "platform/os/clock.h"

namespace {

using engine::Engine;

// Counter writes its own life into a log that the test owns, one entry per frame start and one on
// destruction. The destructor still writes through the raw pointer, so the log has to be declared
// before the engine or the Counter that uses it.
struct Counter : engine::EngineSystem {
    // The parameters hide the members of the same names: log(log) sets the member from the
    // parameter, and std::move(name) empties the parameter, not the member.
    explicit Counter(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    ~Counter() override { log->push_back("gone " + name); }
    void onFrameStart() override { log->push_back("start " + name); }
    std::vector<std::string>* log;
    std::string name;
};

// The virtual destructor lets a Derived be deleted correctly through a pointer to Base. Neither
// type holds data, because the test compares addresses.
struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {};

// One provide call makes the object reachable under two types, and it returns a reference of the
// concrete type so that the addresses can be compared. A type that nobody provided gives null from
// findService.
TEST(Services, ProvidedUnderTheInterfaceAndItsOwnTypeAndReplacedByALaterOne) {
    Engine e({});
    EXPECT_EQ(e.findService<Base>(), nullptr);
    Derived& d = e.provide<Base>(std::make_unique<Derived>());
    EXPECT_EQ(e.findService<Base>(), &d);
    EXPECT_EQ(e.findService<Derived>(), &d);
    Derived& d2 = e.provide<Base>(std::make_unique<Derived>());
    EXPECT_EQ(&e.service<Base>(), &d2);
}

// Lookups start where the type was found last, in whichever registry: two registries that hold it in
// different places, and removals that shift the list, must still find each its own.
TEST(Services, LookupsFindTheirOwnAcrossRegistriesAndShiftingLists) {
    // The types are local to this test, so no other test can have looked them up and left a
    // remembered place behind.
    struct First {};
    struct Second {};
    struct Third {};
    First f1, f2;
    Second s1;
    Third t1, t2;
    // The registries hold the addresses of the locals above and hand the same addresses back, so
    // one object can stand in both, as t2 does further down.
    engine::Services a, b;
    a.add<First>(f1);
    a.add<Second>(s1);
    a.add<Third>(t1);  // at 2 in a
    b.add<Third>(t2);  // at 0 in b
    b.add<First>(f2);
    // The second round starts from the places the first one left. Third is at 2 in a and at 0 in
    // b, so each switch of registry meets a place that is right only for the other one.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(a.find<Third>(), &t1);
        EXPECT_EQ(b.find<Third>(), &t2);
        EXPECT_EQ(b.find<Second>(), nullptr);
        EXPECT_EQ(a.find<Second>(), &s1);
        EXPECT_EQ(b.find<Second>(), nullptr) << "a place found in a must not answer for b";
    }
    // The list of a now has two entries, so the place 2 remembered for Third lies past its end and
    // has to be checked before use.
    a.remove<First>();  // Third moves from 2 to 1, Second from 1 to 0
    EXPECT_EQ(a.find<First>(), nullptr);
    EXPECT_EQ(a.find<Third>(), &t1);
    EXPECT_EQ(a.find<Second>(), &s1);
    a.remove<Third>();
    EXPECT_EQ(a.find<Third>(), nullptr);
    EXPECT_EQ(b.find<Third>(), &t2);
    // Third is appended again after a lookup that found nothing, so that earlier miss must not
    // stick.
    a.add<Third>(t2);
    EXPECT_EQ(a.find<Third>(), &t2);
    EXPECT_EQ(b.find<First>(), &f2);
}

// The engine lives in an inner scope, so that the entries written by the destructors can be read
// after it has gone.
TEST(Services, BackendsJoinTheFrameInOrderAndGoNewestFirstAfterTheScenes) {
    std::vector<std::string> log;
    {
        Engine e({});
        e.provide<Counter>(std::make_unique<Counter>(&log, "a"));
        e.provide<Counter>(std::make_unique<Counter>(&log, "b"), true);  // replaces a in the frame
        e.frame(0.02f);
        // A "gone a" in this list would mean that the replaced service was destroyed at once. It
        // stays alive until the engine goes, so references to it remain usable.
        EXPECT_EQ(log, (std::vector<std::string>{"start b"}));
        // Emptied so that the last check compares nothing but the order of destruction.
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"gone b", "gone a"}));
}

// The first system removes the second while the engine is still walking through the frame start
// phase. The log stays empty only if the walk notices the removal before it reaches the second.
TEST(Services, ASystemThatLeavesDuringAPhaseIsNotCalledAfterwards) {
    std::vector<std::string> log;
    Engine e({});
    Counter second(&log, "second");
    struct Remover : engine::EngineSystem {
        Engine* e;
        engine::EngineSystem* victim;
        void onFrameStart() override { e->removeSystem(victim); }
    } remover;
    remover.e = &e;
    remover.victim = &second;
    // The order of joining matters: remover has to run before its victim, or the victim would
    // already have logged its start.
    e.addSystem(&remover);
    e.addSystem(&second);
    e.frame(0.02f);
    EXPECT_TRUE(log.empty());
    // The engine does not own systems added by pointer. The remover is declared after the engine
    // and so destroyed before it, which is why it is taken out by hand.
    e.removeSystem(&remover);
}

// The answer of system<T>() is kept between calls; it must follow systems that join and leave,
// including "there is none" when one of that type comes later.
TEST(Services, SystemLookupFollowsSystemsThatJoinAndLeave) {
    std::vector<std::string> log;
    Engine e({});
    struct Other : engine::EngineSystem {};
    Counter a(&log, "a"), b(&log, "b");
    Other other;
    // Asked while there is no Counter, so that "none" is the first answer kept. The same question
    // after an unrelated system joins must still give null, and after a joins it must give a.
    EXPECT_EQ(e.system<Counter>(), nullptr);
    e.addSystem(&other);
    EXPECT_EQ(e.system<Counter>(), nullptr);
    EXPECT_EQ(e.system<Other>(), &other);
    e.addSystem(&a);
    EXPECT_EQ(e.system<Counter>(), &a);
    e.addSystem(&b, true);  // first in the frame: now the first that is a Counter
    EXPECT_EQ(e.system<Counter>(), &b);
    // With b gone the lookup has to fall back to a, which was there all along, and not keep the
    // pointer to b.
    e.removeSystem(&b);
    EXPECT_EQ(e.system<Counter>(), &a);
    e.removeSystem(&a);
    EXPECT_EQ(e.system<Counter>(), nullptr);
    EXPECT_EQ(e.system<Other>(), &other);
    e.removeSystem(&other);
    EXPECT_EQ(e.system<Other>(), nullptr);
}

// The test makes its calls, changes the shared state, and then runs frames. The answers must match
// the state at the time of each call, and nothing may arrive before a frame.
TEST(StandIns, AnswersComeAtALaterFrameStartWithTheStateOfTheCall) {
    Engine e({});
    auto& state = e.provide<engine::AdStandInState>(std::make_unique<engine::AdStandInState>());
    auto& screen = e.provide<engine::HouseAdvertScreen>(std::make_unique<engine::HouseAdvertScreen>(e));
    auto& display =
        e.provide<engine::DisplayAdNetwork>(std::make_unique<engine::StandInDisplayAds>(e, state, screen));
    auto& video =
        e.provide<engine::VideoAdNetwork>(std::make_unique<engine::StandInVideoAds>(e, state, screen));
    auto& web = e.provide<engine::WebClient>(std::make_unique<engine::ScriptedWebClient>());
    web.answer("https://example.test/config", "{\"a\":1}");
    // With no waiting time at all, an answer that still does not come inside the call shows that
    // delivery belongs to the frame.
    state.displayLoadSeconds = 0;
    state.initSeconds = 0;
    state.videoLoadSeconds = 0;

    // Keeps what it hears as text in order of arrival, so one comparison checks the kind of call,
    // its argument and the order together.
    struct Listener : engine::VideoAdListener {
        std::vector<std::string> heard;
        void OnVideoAdsReady(const std::string& p) override { heard.push_back("ready " + p); }
        void OnVideoAdsDidError(const std::string& m) override { heard.push_back("error " + m); }
        void OnVideoAdsDidStart(const std::string& p) override { heard.push_back("start " + p); }
        void OnVideoAdsDidFinish(const std::string& p, engine::ShowResult) override {
            heard.push_back("finish " + p);
        }
    } listener;
    video.AddListener(listener);

    std::vector<std::string> fills;
    std::vector<engine::WebResponse> answers;
    state.load = engine::AdStandInState::Load::NoFill;
    state.video = engine::AdStandInState::Video::NoFill;
    auto banner = display.NewBanner("unit", engine::AdSize::Banner, engine::AdPosition::Bottom);
    // The handlers are set before LoadAd, so that the answer finds them whenever it is delivered.
    banner->OnAdLoaded = [&] { fills.push_back("filled"); };
    banner->OnAdFailedToLoad = [&](const engine::AdError& err) { fills.push_back(err.message); };
    banner->LoadAd({});
    video.Initialize("game", true);
    web.get({"https://example.test/config"}, [&](const engine::WebResponse& r) { answers.push_back(r); });
    web.get({"https://example.test/other"}, [&](const engine::WebResponse& r) { answers.push_back(r); });
    // Changed after the calls: concerns only later ones (the video placements load once initialised,
    // so they see the state of then).
    state.load = engine::AdStandInState::Load::Fail;
    EXPECT_TRUE(fills.empty());
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_TRUE(answers.empty());

    // The banner and both web requests are answered in this frame. "No fill" rather than a network
    // failure shows that the banner kept the state from the time of LoadAd.
    e.frame(0.02f);
    EXPECT_EQ(fills, (std::vector<std::string>{"No fill"}));
    EXPECT_FALSE(banner->IsShowing());
    // An ASSERT, because the lines below index both answers. The second address had no answer
    // prepared, so it comes back as a failure instead of staying silent.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].body, "{\"a\":1}");
    EXPECT_FALSE(answers[1].ok);
    e.frame(0.02f);
    // The videos need a frame more than the banner: first the initialisation completes, then the
    // placements load and report. Each placement sends its own error.
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"error No fill for placement video",
                                                        "error No fill for placement rewardedVideo"}));
    EXPECT_FALSE(video.IsReady());
    // Counted before the interstitial is tried, so the one load is the banner's.
    EXPECT_EQ(display.loads(), 1);

    // A failing network: the call itself throws, as an SDK does, and nothing is queued.
    auto other = display.NewInterstitial("unit");
    EXPECT_THROW(other->LoadAd({}), engine::AdCallFailed);
    // The listener was registered by reference and is destroyed before the engine, so it is taken
    // off first.
    video.RemoveListener(listener);
}

TEST(StandIns, ACancelledRequestIsNeverAnswered) {
    Engine e({});
    auto& web = e.provide<engine::WebClient>(std::make_unique<engine::ScriptedWebClient>());
    web.answer("http://a.test/", "a");
    int calls = 0;
    // The first callback captures this by reference and reads it when it runs. That works because
    // answers wait for a frame, by which time the second get has stored its id here.
    engine::WebClient::RequestId second = 0;
    // The first answer cancels the second, which is due in the same frame.
    web.get({"http://a.test/"}, [&](const engine::WebResponse&) {
        ++calls;
        web.cancel(second);
    });
    second = web.get({"http://a.test/"}, [&](const engine::WebResponse&) { ++calls; });
    e.frame(0.02f);
    EXPECT_EQ(calls, 1);
    // The cancelled request must also leave the queue, or code that waits for pending() to reach
    // zero would wait for ever.
    EXPECT_EQ(web.pending(), 0u);
}

TEST(ScriptedInputBackend, QueuedStepsReachTheInputInTheNextFrameInOrder) {
    Engine e({});
    auto& script = e.provide<engine::InputBackend>(std::make_unique<engine::ScriptedInput>(e), true);
    engine::Input& in = engine::Input::of(e);
    // Copies the input during the frame start, because presses and releases are cleared by the
    // time frame() returns.
    struct Probe : engine::EngineSystem {
        engine::Input* in;
        // held starts as true, unlike the others, so the later check for false also shows that the
        // probe ran.
        bool pressed = false, released = false, held = true, key = false;
        float axis = 0;
        engine::Vec2 at{};
        void onFrameStart() override {
            pressed = in->pointerPressed();
            released = in->pointerReleased();
            held = in->pointerHeld();
            key = in->getKeyDown(engine::Key::Space);
            axis = in->getAxis("Vertical");
            at = in->pointerPosition();
        }
    } probe;
    probe.in = &in;
    e.addSystem(&probe);
    // Press and release are queued together and arrive in one frame: both edges are seen, while
    // held is already false. The position stays where the press put it.
    script.pressPointer({100, 200});
    script.releasePointer();
    script.setKey(engine::Key::Space, true);
    script.setAxis("Vertical", 0.5f);
    EXPECT_FALSE(in.pointerPressed()) << "nothing before the frame";
    e.frame(0.02f);
    EXPECT_TRUE(probe.pressed);
    EXPECT_TRUE(probe.released);
    EXPECT_FALSE(probe.held);
    EXPECT_TRUE(probe.key);
    EXPECT_EQ(probe.axis, 0.5f);
    EXPECT_EQ(probe.at.x, 100);
    EXPECT_EQ(probe.at.y, 200);
    e.frame(0.02f);
    EXPECT_FALSE(probe.pressed) << "edges last one frame";
    EXPECT_FALSE(probe.key);
    e.removeSystem(&probe);
}

// Each case sets a clock, moves it by whole days and compares the full date and time, so the time
// of day must survive the move. Moves of 0 days show that the fields are brought into range even
// when nothing is added.
TEST(FixedClock, MovesByWholeDaysAcrossMonthsYearsAndLeapDays) {
    struct Case {
        engine::LocalDateTime from;
        int days;
        engine::LocalDateTime to;
    };
    for (const Case& c : std::vector<Case>{
             {{2026, 12, 31, 23, 0, 0}, 1, {2027, 1, 1, 23, 0, 0}},
             {{2028, 2, 28, 10, 30, 5}, 1, {2028, 2, 29, 10, 30, 5}},
             {{2028, 3, 1, 0, 0, 0}, -1, {2028, 2, 29, 0, 0, 0}},
             {{2100, 2, 28, 12, 0, 0}, 1, {2100, 3, 1, 12, 0, 0}},  // no leap day in 2100
             {{2026, 1, 15, 8, 0, 0}, 365, {2027, 1, 15, 8, 0, 0}},
             {{2026, 1, 32, 8, 0, 0}, 0, {2026, 2, 1, 8, 0, 0}},  // fields past their range carry over
             {{2026, 5, 10, 24, 0, 0}, 0, {2026, 5, 11, 0, 0, 0}},
         }) {
        engine::FixedLocalClock clock(c.from);
        clock.advanceDays(c.days);
        EXPECT_EQ(clock.now(), c.to) << c.from.year << "-" << c.from.month << "-" << c.from.day << " + "
                                     << c.days;
        // The same move checked through day numbers. For May 10 at 24:00 this needs dayNumber
        // itself to carry the hour, since the clock then shows May 11.
        EXPECT_EQ(engine::dayNumber(clock.now()), engine::dayNumber(c.from) + c.days);
    }
    // Turns a number into a date and back. Neighbours such as 58 and 59 must not fall on the same
    // date.
    for (int day : {0, 1, 58, 59, 365, 730000, 739000})
        EXPECT_EQ(engine::dayNumber(engine::dateOfDay(day)), day);
}

// A small HTTP server on 127.0.0.1: answers /ok, /missing and /big, and holds /slow open without an
// answer until it stops.
class LocalServer {
public:
    // If bind or listen fails, the constructor leaves port_ at 0 and starts no thread; the test
    // checks the port before using the server. The thread starts last, when the port is known and
    // the members it uses are constructed.
    LocalServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so parallel runs do not collide. getsockname
        // below reads back which one it was.
        a.sin_port = 0;
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters. The flag and the shutdown bring the thread out of accept, then join waits
    // for it, and only after that is held_ read, since the thread may add to it until it ends.
    ~LocalServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        // After a failed start there is no thread, and joining one that is not joinable throws.
        if (thread_.joinable()) thread_.join();
        for (int c : held_) ::close(c);
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    // Handles one connection after another on a single thread. A failing accept ends the loop,
    // which is how the destructor stops it.
    void serve() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[2048];
            ssize_t n = ::recv(c, buf, sizeof buf - 1, 0);
            // A failed or empty read gives an empty request, which matches no path and falls
            // through to 404.
            std::string req(buf, n > 0 ? size_t(n) : 0);
            std::string body, status = "200 OK";
            // rfind with position 0 looks at the start only, so this is a prefix test: "GET /okay"
            // would match too.
            if (req.rfind("GET /ok", 0) == 0) {
                body = "hello";
            } else if (req.rfind("GET /big", 0) == 0) {
                body.assign(5000, 'x');
            } else if (req.rfind("GET /slow", 0) == 0) {
                held_.push_back(c);  // never answered; the others are still served
                continue;
            } else {
                status = "404 Not Found";
                body = "no";
            }
            // The client may already have hung up, for example once /big passes its limit.
            // MSG_NOSIGNAL below keeps that from ending the test process with SIGPIPE.
            std::string resp = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body;
            ::send(c, resp.data(), resp.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    // Atomic because the test's thread sets it while the server's thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<int> held_;
};

TEST(CurlWebClient, GetsTextAndFailsOnStatusSizeTimeoutAndBadLinksInALaterFrame) {
    // Declared before the engine, so the server outlives the client that talks to it.
    LocalServer server;
    ASSERT_GT(server.port(), 0);
    Engine e({});
    auto& web = e.provide<engine::WebClient>(std::make_unique<engine::CurlWebClient>());
    // done tells an answer that reports failure apart from no answer at all, which an untouched
    // response could not.
    struct Got {
        bool done = false;
        engine::WebResponse r;
    };
    Got ok, missing, big, slow, bad;
    // Makes a callback that writes into the given Got by reference, so five requests in flight
    // each fill their own record.
    auto into = [](Got& g) {
        return [&g](const engine::WebResponse& r) {
            g.done = true;
            g.r = r;
        };
    };
    web.get({server.url("/ok")}, into(ok));
    web.get({server.url("/missing")}, into(missing));
    // The second value is the time limit in seconds, the third the largest body accepted. The
    // server sends 5000 bytes, five times the 1000 allowed.
    web.get({server.url("/big"), 10.0f, 1000}, into(big));
    web.get({server.url("/slow"), 0.3f}, into(slow));
    web.get({"file:///etc/passwd"}, into(bad));
    EXPECT_FALSE(ok.done || bad.done) << "never inside the call";
    // The transfers run in real time, not in the engine's 0.02 s steps, so the loop sleeps between
    // frames. The 20 seconds only bound a hang; normally the loop ends when nothing is pending.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (web.pending() > 0 && std::chrono::steady_clock::now() < until) {
        e.frame(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(ok.done && missing.done && big.done && slow.done && bad.done);
    EXPECT_TRUE(ok.r.ok);
    EXPECT_EQ(ok.r.status, 200);
    EXPECT_EQ(ok.r.body, "hello");
    // A 404 counts as a failure, yet its status is passed on. The timeout below has status 0
    // because no reply ever came.
    EXPECT_FALSE(missing.r.ok);
    EXPECT_EQ(missing.r.status, 404);
    EXPECT_FALSE(big.r.ok);
    // A body over the limit is dropped whole, so a caller cannot mistake its first part for the
    // full text.
    EXPECT_TRUE(big.r.body.empty());
    EXPECT_NE(big.r.error.find("longer than 1000"), std::string::npos) << big.r.error;
    EXPECT_FALSE(slow.r.ok);
    EXPECT_EQ(slow.r.status, 0);
    EXPECT_FALSE(bad.r.ok);
    EXPECT_NE(bad.r.error.find("not a web link"), std::string::npos);
}

}  // namespace
