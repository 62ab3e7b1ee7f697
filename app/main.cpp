// The executable: the game in a window, headless runs for tests and tools, and save inspection.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/level/Autopilot.h"
#include "level_runs.h"
#include "platform/analytics/file_analytics.h"
#include "platform/os/data_dir.h"
#include "script/script_mode.h"
#include "session.h"
#if STOPLINE_WITH_WINDOW
#include "platform/render/window.h"
#include "render_modes.h"
#else
#include <cerrno>
#include <cstring>
#include <filesystem>
#endif

namespace {

constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

std::string formatFloat(float f) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

// Reads the save without creating, changing or moving anything, also beside a running game.
int dumpPrefs(const app::SessionOptions& options) {
    const std::string dir = engine::resolveDataDir(options.dataDir);
    const std::string path = dir + "/prefs.db";
    auto snap = engine::PreferenceStore::snapshot(path);
    if (!snap.found) {
        std::fprintf(stderr, "stopline: no save in '%s'\n", dir.c_str());
        return 0;
    }
    if (snap.damaged) {
        std::fprintf(stderr, "stopline: the save %s is damaged (%s); it was left as it is\n", path.c_str(),
                     snap.error.c_str());
        return 1;
    }
    if (!snap.error.empty()) {
        std::fprintf(stderr, "stopline: cannot read the save %s: %s\n", path.c_str(), snap.error.c_str());
        return 1;
    }
    for (const auto& e : snap.entries) {
        switch (e.type) {
            case engine::PreferenceStore::Type::Int:
                std::printf("%s\tint\t%d\n", e.key.c_str(), e.i);
                break;
            case engine::PreferenceStore::Type::Float:
                std::printf("%s\tfloat\t%s\n", e.key.c_str(), formatFloat(e.f).c_str());
                break;
            case engine::PreferenceStore::Type::String:
                std::printf("%s\tstring\t%s\n", e.key.c_str(), e.s.c_str());
                break;
        }
    }
    return 0;
}

// Prints the analytics events of the data directory as TIME<TAB>NAME lines, oldest first. Reads only:
// a missing directory or file prints nothing, and the running game may go on appending meanwhile.
int dumpAnalytics(const app::SessionOptions& options) {
    std::string dir = engine::resolveDataDir(options.dataDir);
    if (dir.empty()) {
        std::fprintf(stderr, "stopline: no data directory\n");
        return 1;
    }
    int skipped = 0;
    for (const auto& e : engine::readEventsFile(dir + "/" + engine::kAnalyticsFileName, &skipped)) {
        std::printf("%s\t%s", e.time.c_str(), e.name.c_str());
        for (const auto& [k, v] : e.params) std::printf("\t%s=%s", k.c_str(), v.c_str());
        std::printf("\n");
    }
    if (skipped > 0)
        std::fprintf(stderr, "stopline: %d line(s) of the events file are not events\n", skipped);
    return 0;
}

#if STOPLINE_WITH_WINDOW
// A level run with a picture at a chosen quality is seen as by a player who chose that level in the
// options: the database's setter applies it to the level, which at 5 turns the camera's lens dirt on.
// The player's own choice is put back at the end of the run, unless the game changed it meanwhile.
class ChosenQuality {
public:
    explicit ChosenQuality(int level) : wanted_(level) {}
    ~ChosenQuality() {
        if (!applied_) return;
        game::Database& db = game::Database::Instance();
        if (db.QualityLevel() == wanted_) db.QualityLevel(saved_);
    }
    ChosenQuality(const ChosenQuality&) = delete;
    ChosenQuality& operator=(const ChosenQuality&) = delete;
    // Once the level scene is active, so that its camera is there to take the effect.
    void apply() {
        if (wanted_ < 0) return;
        game::Database& db = game::Database::Instance();
        if (!applied_) saved_ = db.QualityLevel();
        applied_ = true;
        db.QualityLevel(wanted_);
    }

private:
    int wanted_;
    int saved_ = 0;
    bool applied_ = false;
};

// Opens a level for a run with a picture; the autopilot, when asked, lives in pilot for the run.
std::function<void(engine::Engine&)> levelOpener(app::Session& session, const std::string& level,
                                                 bool autopilot, std::unique_ptr<game::Autopilot>& pilot,
                                                 int bus, ChosenQuality& quality) {
    return [&session, level, autopilot, &pilot, bus, &quality](engine::Engine& e) {
        if (bus >= 0) app::useBus(bus);
        if (!app::openLevel(session, level)) return;
        quality.apply();
        if (autopilot) {
            pilot = std::make_unique<game::Autopilot>(e);
            pilot->install();
        }
    };
}
#else
// The modes with a picture are stopline-window's, installed beside this program; it takes the same
// command line.
int runWithWindow(char** argv) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = argv[0];
    std::string program = (self.parent_path() / "stopline-window").string();
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "stopline: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if STOPLINE_WITH_WINDOW
    // First: it sets the software rasteriser's thread count in the environment, before any thread runs.
    engine::tuneSoftwareRasteriser();
#endif
    CLI::App cli{"Stopline - drive the bus, stop right at every stop."};
    cli.set_version_flag("--version", std::string("stopline ") + STOPLINE_VERSION);

    app::SessionOptions options;
    bool headless = false;
    double seconds = -1;
    cli.add_option("--data-dir", options.dataDir,
                   "Directory of the save and the log (default: $XDG_DATA_HOME/stopline)");
    cli.add_option("--assets", options.assetsDir, "Directory of the game's assets");
    cli.add_flag("--headless", headless, "Run without a window, at a fixed frame time, as fast as possible");
    cli.add_option("--seconds", seconds, "Game seconds to run (default: until the game quits)");
    cli.add_option("--seed", options.seed, "Seed of the game's random numbers");
    std::string level;
    bool autopilot = false;
    bool validate = false;
    int jobs = 0;
    cli.add_option("--level", level,
                   "Open this level (a mission number or FunMap1..FunMap20) instead of the menu");
    cli.add_flag("--autopilot", autopilot, "Let the autopilot drive the level (with --level)");
    cli.add_flag("--validate-levels", validate,
                 "Play every mission with the autopilot; exit 1 unless all are won");
    cli.add_option("--jobs", jobs, "Missions validated at once (default: the number of cores)");
    std::string busArg;
    cli.add_option("--bus", busArg,
                   "With --validate-levels or --level: drive this catalogue bus (0..9 or its name); a "
                   "level run stores it as the current bus in the save");
    std::string screenshot;
    bool renderBench = false;
    int quality = -1;
    cli.add_option("--screenshot", screenshot,
                   "Run offscreen at 1280x720 and write the last frame to this PNG");
    std::string previewModel;
    float previewYaw = 35.0f;
    cli.add_option("--model", previewModel,
                   "With --screenshot: show this model file (e.g. models/citybus.glb)");
    float previewDistance = 16.0f;
    cli.add_option("--model-yaw", previewYaw,
                   "With --model: the camera's direction round the model, degrees");
    cli.add_option("--model-distance", previewDistance, "With --model: the camera's distance in metres");
    cli.add_flag("--render-bench", renderBench,
                 "Render offscreen as fast as possible; prints a last line \"fps F\"");
    long benchFrames = 0;
    cli.add_option("--frames", benchFrames,
                   "With --render-bench: time this many frames instead of --seconds of wall-clock time")
        ->check(CLI::PositiveNumber);
    cli.add_option("--quality", quality, "Rendering quality level 0..5 (default: the saved setting)")
        ->check(CLI::Range(0, 5));

    app::ScriptModeOptions scriptOptions;
    app::addScriptOptions(cli, scriptOptions);

    auto* prefsCmd = cli.add_subcommand("prefs", "Inspect the save");
    auto* dumpCmd =
        prefsCmd->add_subcommand("dump", "Print every stored key as KEY<TAB>TYPE<TAB>VALUE, sorted by key");
    dumpCmd->add_option("--data-dir", options.dataDir, "Directory of the save");
    prefsCmd->require_subcommand(1);
    auto* analyticsCmd = cli.add_subcommand("analytics", "Inspect the recorded usage events");
    auto* analyticsDumpCmd =
        analyticsCmd->add_subcommand("dump", "Print every recorded event as TIME<TAB>NAME, oldest first");
    analyticsDumpCmd->add_option("--data-dir", options.dataDir, "Directory of the events file");
    analyticsCmd->require_subcommand(1);

    CLI11_PARSE(cli, argc, argv);

    if (dumpCmd->parsed()) return dumpPrefs(options);
    if (analyticsDumpCmd->parsed()) return dumpAnalytics(options);

    int bus = -1;
    if (!busArg.empty() && (bus = app::busFromArgument(busArg)) < 0) {
        std::fprintf(stderr, "stopline: unknown bus '%s' (0..%zu or a catalogue name)\n", busArg.c_str(),
                     game::GameConfigs::Busses.size() - 1);
        return 2;
    }
    if (validate) {
        if (jobs <= 0) jobs = int(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
        int won = app::validateLevels(options, kHeadlessFrameTime, jobs, bus);
        return won == 70 ? 0 : 1;
    }
    if (!level.empty() && game::GameConfigs::GetLevelID(level) < 0) {
        std::fprintf(stderr, "stopline: unknown level '%s' (missions 1..70, FunMap1..FunMap20)\n",
                     level.c_str());
        return 2;
    }

#if !STOPLINE_WITH_WINDOW
    if (scriptOptions.offscreen || !screenshot.empty() || renderBench || !headless)
        return runWithWindow(argv);
#endif
    if (scriptOptions.wanted())
        return app::runScriptMode(scriptOptions, options, level, headless, quality, kHeadlessFrameTime);

#if STOPLINE_WITH_WINDOW
    if (!screenshot.empty() || renderBench) {
        auto session = app::Session::open(options);
        if (!session) return 1;
        app::useDeviceOverrides(*session, scriptOptions);
        app::RenderOptions ro;
        ro.quality = quality;
        // With a level the picture shows it being driven by the autopilot; otherwise the game starts
        // from its first scene.
        std::unique_ptr<game::Autopilot> pilot;
        ChosenQuality chosen(quality);
        if (!level.empty()) ro.prepare = levelOpener(*session, level, true, pilot, bus, chosen);
        if (!previewModel.empty())
            ro.prepare = [previewModel, previewYaw, previewDistance](engine::Engine& e) {
                app::buildModelPreview(e, previewModel, previewYaw, previewDistance);
            };
        if (renderBench)
            return app::runRenderBench(*session, seconds < 0 ? 5.0 : seconds, benchFrames, quality < 0 ? 2 : quality,
                                       ro);
        return app::runScreenshot(*session, screenshot, seconds < 0 ? 4.0 : seconds, ro);
    }
#endif

    if (!level.empty() && headless) {
        auto session = app::Session::open(options);
        if (!session) return 1;
        app::useHeadlessDevice(*session, scriptOptions);
        session->announceScenes();
        if (bus >= 0) app::useBus(bus);
        auto r = app::runLevel(*session, level, autopilot, seconds, kHeadlessFrameTime);
        if (!r.error.empty()) {
            std::fprintf(stderr, "stopline: %s\n", r.error.c_str());
            return 1;
        }
        std::printf("%s\n", app::describe(r, level).c_str());
        return 0;
    }

#if STOPLINE_WITH_WINDOW
    if (!headless) {
        options.openLinks = true;
        auto session = app::Session::open(options);
        if (!session) return 1;
        app::useDeviceOverrides(*session, scriptOptions);
        app::RenderOptions ro;
        ro.quality = quality;
        // With --level the window opens on that level (until the level menu exists, the way to play
        // one), driven by the player or, when asked, the autopilot.
        std::unique_ptr<game::Autopilot> pilot;
        ChosenQuality chosen(quality);
        if (!level.empty()) ro.prepare = levelOpener(*session, level, autopilot, pilot, bus, chosen);
        return app::runWindowed(*session, ro);
    }
#endif
    auto session = app::Session::open(options);
    if (!session) return 1;
    app::useHeadlessDevice(*session, scriptOptions);
    session->announceScenes();
    session->runHeadless(seconds, kHeadlessFrameTime);
    return 0;
}
