#include "level_runs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "backends.h"
#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/flow/LevelLoader.h"
#include "game/level/Autopilot.h"
#include "game/level/StartPointScript.h"
#include "platform/core/log.h"

namespace app {

namespace {
const char* kLevelScene = "1-ASIL BOLUM";
// Far more frames than the level scene takes to build in slices; a load that never finishes ends here.
constexpr int kMaxLoadingFrames = 5000;

bool shown(const engine::Ref<engine::GameObject>& r) {
    auto* g = r.get();
    return g && g->activeInHierarchy();
}
}  // namespace

bool openLevel(Session& session, const std::string& level) {
    engine::Engine& e = session.engine();
    game::Database::Instance();  // first-run defaults before the level reads the player's state
    // As a level button of the menu does: the level loader records the level and goes through the
    // loading scene, whose loader object is then replaced with the level scene.
    engine::GameObject* host = e.createObject("LevelLoader");
    host->addComponent<game::LevelLoader>()->OpenLevel(level);
    e.destroy(host);
    // The loading scene builds the level scene a slice per frame; the frames take no game time.
    for (int i = 0; i < kMaxLoadingFrames; ++i) {
        e.frame(0);
        const std::string& name = e.activeScene().name();
        if (name == kLevelScene) return true;
        if (name != "LoadingScene" && i > 0) return false;  // the loading scene gave up (back to the menu)
    }
    return false;
}

LevelRunResult runLevel(Session& session, const std::string& level, bool autopilot, double maxSeconds,
                        float frameTime) {
    LevelRunResult r;
    engine::Engine& e = session.engine();
    provideHeadlessBackends(e);
    if (!openLevel(session, level)) {
        r.error = "the level scene could not be loaded (see the log)";
        return r;
    }
    std::unique_ptr<game::Autopilot> pilot;
    if (autopilot) {
        pilot = std::make_unique<game::Autopilot>(e);
        pilot->install();
    }
    double start = e.time().timeExact();
    engine::GameObject* armed = nullptr;
    bool sawController = false;
    while (!e.quitRequested()) {
        e.frame(frameTime);
        game::StartPointScript* sp = game::StartPointScript::activeScript.get();
        if (!sp) {
            if (e.time().timeExact() - start > 2.0) {
                r.error = "level " + level + " has no level controller in the level scene";
                break;
            }
            continue;
        }
        sawController = true;
        r.stopsInRoute = int(sp->busStops.size());
        // A stop is served when the armed stop changes, or when the mission is won on its last stop.
        engine::GameObject* now = nullptr;
        if (sp->busStopIndex >= 0 && size_t(sp->busStopIndex) < sp->busStops.size()) {
            engine::GameObject* s = sp->busStops[size_t(sp->busStopIndex)].get();
            if (s && s->activeSelf()) now = s;
        }
        if (now && armed && now != armed) r.stops++;
        if (now) armed = now;
        r.livesAtStart = sp->lifemax;
        r.livesUsed = sp->lifemax - sp->life;
        if (shown(sp->winScreen)) {
            r.outcome = LevelRunResult::Outcome::Won;
            r.stops++;
            break;
        }
        if (shown(sp->loseScreen)) {
            r.outcome = LevelRunResult::Outcome::Lost;
            break;
        }
        if (maxSeconds >= 0 && e.time().timeExact() - start + 1e-9 >= maxSeconds) break;
    }
    (void)sawController;
    r.time = e.time().timeExact() - start;
    r.gold = game::Database::Instance().Gold();
    return r;
}

std::string describe(const LevelRunResult& r, const std::string& level) {
    const char* outcome = r.outcome == LevelRunResult::Outcome::Won    ? "won"
                          : r.outcome == LevelRunResult::Outcome::Lost ? "lost"
                                                                       : "unfinished";
    char buf[256];
    std::snprintf(buf, sizeof buf, "result %s level=%s time=%.2f lives=%d/%d gold=%d stops=%d", outcome,
                  level.c_str(), r.time, r.livesUsed, r.livesAtStart, r.gold, r.stops);
    return buf;
}

int busFromArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos && arg.size() < 4) {
        int id = std::stoi(arg);
        return size_t(id) < game::GameConfigs::Busses.size() ? id : -1;
    }
    return game::GameConfigs::GetBusID(arg);
}

void useBus(int bus) {
    game::Database& db = game::Database::Instance();  // first-run defaults first, then the choice
    db.CurrentBus(bus);
    db.CurrentBusMaterialIndex(0);
    db.CurrentBusMaterialIsTexture(false);
    db.Save();
}

int validateLevels(const SessionOptions& options, float frameTime, int jobs, int bus) {
    // Every mission runs in a child process of its own, on its own scratch save, so that runs cannot
    // influence each other and the machine's cores share the work.
    std::vector<std::string> missions(game::GameConfigs::Levels.begin(),
                                      game::GameConfigs::Levels.begin() + 70);
    auto scratch =
        std::filesystem::temp_directory_path() / ("stopline-validate-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    std::map<size_t, std::string> lines;
    std::map<size_t, bool> won;
    struct Child {
        pid_t pid;
        int fd;
        size_t index;
    };
    std::vector<Child> running;
    size_t next = 0;
    auto reap = [&](Child c) {
        std::string out;
        char buf[512];
        ssize_t n;
        while ((n = ::read(c.fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        ::close(c.fd);
        int status = 0;
        ::waitpid(c.pid, &status, 0);
        bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && out.rfind("result won", 0) == 0;
        if (out.empty()) out = "result lost level=" + missions[c.index] + " (the run crashed)";
        while (!out.empty() && out.back() == '\n') out.pop_back();
        lines[c.index] = out;
        won[c.index] = ok;
        std::printf("mission %s %s\n", missions[c.index].c_str(), out.c_str());
        std::fflush(stdout);
    };
    while (next < missions.size() || !running.empty()) {
        while (next < missions.size() && int(running.size()) < jobs) {
            int fds[2];
            if (::pipe(fds) != 0) return 0;
            std::fflush(stdout);
            pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds[0]);
                engine::log::setStderr(false);
                SessionOptions o = options;
                o.dataDir = (scratch / missions[next]).string();
                int code = 1;
                {
                    auto session = Session::open(o);
                    if (session) {
                        if (bus >= 0) useBus(bus);
                        // A mission the autopilot cannot finish must still end: fifteen minutes of game time.
                        auto r = runLevel(*session, missions[next], true, 900, frameTime);
                        std::string line =
                            describe(r, missions[next]) + (r.error.empty() ? "" : " error=" + r.error) + "\n";
                        if (::write(fds[1], line.data(), line.size()) < 0) {
                        }
                        code = r.outcome == LevelRunResult::Outcome::Won ? 0 : 1;
                    }
                }
                ::close(fds[1]);
                ::_exit(code);
            }
            ::close(fds[1]);
            running.push_back({pid, fds[0], next});
            ++next;
        }
        // Wait for the oldest child: results are printed roughly in order.
        Child c = running.front();
        running.erase(running.begin());
        reap(c);
    }
    std::filesystem::remove_all(scratch);
    int count = 0;
    for (auto& [i, ok] : won) count += ok ? 1 : 0;
    std::printf("missions won: %d/%zu\n", count, missions.size());
    return count;
}

}  // namespace app
