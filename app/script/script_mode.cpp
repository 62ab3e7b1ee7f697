/*
 * Takes a script from the command-line options to an exit code. The options are checked and the
 * whole script is parsed before a session is opened; then come the device description, the
 * backends, the on-screen controls and the first scene, and ScriptRunner plays the commands. It
 * advances the game and takes pictures through a ScriptHost, which is either headless or backed by
 * an OffscreenPicture. Bad options or scripts return 2, a failed setup 1, and otherwise the
 * runner's result is passed on.
 */
#include "script/script_mode.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "backends.h"
#include "level_runs.h"
#include "onscreen_driving.h"
#include "platform/os/system_info.h"
#if STOPLINE_WITH_WINDOW
#include "render_modes.h"
#endif
#include "script/script_parser.h"
#include "script/script_runner.h"
#include "script/script_services.h"

namespace app {

// CLI11 keeps references to these fields and fills them while parsing, so the options object has
// to outlive the parse.
void addScriptOptions(CLI::App& cli, ScriptModeOptions& options) {
    cli.add_option("--script", options.file,
                   "Play the game through this script of clicks, waits and checks (with --headless or "
                   "--offscreen); prints ok/FAIL per command");
    cli.add_flag("--offscreen", options.offscreen,
                 "Run the script in an offscreen 1280x720 window, so that it can take screenshots");
    cli.add_option("--device-os", options.deviceOs,
                   "Operating-system description the game sees (default: a desktop Linux headless, the "
                   "machine's in a window)");
    cli.add_option("--device-memory", options.deviceMemoryMB,
                   "Memory in MB the game sees (default: 8192 headless, the machine's in a window)")
        ->check(CLI::PositiveNumber);
}

void useHeadlessDevice(Session& session, const ScriptModeOptions& options) {
    session.engine().provide<engine::SystemInfoSource>(std::make_unique<engine::FixedSystemInfo>(
        script::headlessDevice(options.deviceOs, options.deviceMemoryMB)));
}

void useDeviceOverrides(Session& session, const ScriptModeOptions& options) {
    // An empty description and a memory of zero or less mean "not given". With neither set nothing
    // is provided; with one set, the other keeps the machine's own value, so a memory of 2048
    // alone leaves the real operating system in place.
    if (options.deviceOs.empty() && options.deviceMemoryMB <= 0) return;
    engine::SystemInfo info = engine::readSystemInfo();
    if (!options.deviceOs.empty()) info.operatingSystem = options.deviceOs;
    if (options.deviceMemoryMB > 0) info.memoryMB = options.deviceMemoryMB;
    session.engine().provide<engine::SystemInfoSource>(std::make_unique<engine::FixedSystemInfo>(info));
}

namespace {

class HeadlessHost : public script::ScriptHost {
public:
    HeadlessHost(engine::Engine& e, float dt) : engine_(e), dt_(dt) {}
    void frame() override { engine_.frame(dt_); }
    // The reason is written without a check, so callers must pass a valid pointer.
    bool screenshot(const std::string&, std::string* why) override {
        *why = "a headless run has no picture";
        return false;
    }

private:
    engine::Engine& engine_;
    float dt_;
};

#if STOPLINE_WITH_WINDOW
// Holds the picture by reference, so the picture must outlive this host.
class OffscreenHost : public script::ScriptHost {
public:
    OffscreenHost(engine::Engine& e, OffscreenPicture& picture, float dt)
        : engine_(e), picture_(picture), dt_(dt) {}
    void frame() override { engine_.frame(dt_); }
    bool screenshot(const std::string& file, std::string* why) override {
        return picture_.capture(file, why);
    }

private:
    engine::Engine& engine_;
    OffscreenPicture& picture_;
    float dt_;
};
#endif

// Runs a call at each frame's start, after the systems registered before it.
class AfterDrivingControls : public engine::EngineSystem {
public:
    AfterDrivingControls(engine::Engine& e, std::function<void()> call) : engine_(e), call_(std::move(call)) {
        // Registration places this after the systems already added, so an instance has to be
        // created after the controls it follows. The engine keeps a plain pointer, which is why
        // the destructor takes it out again and copying is ruled out.
        engine_.addSystem(this);
    }
    ~AfterDrivingControls() override { engine_.removeSystem(this); }
    AfterDrivingControls(const AfterDrivingControls&) = delete;
    AfterDrivingControls& operator=(const AfterDrivingControls&) = delete;
    void onFrameStart() override { call_(); }

private:
    engine::Engine& engine_;
    std::function<void()> call_;
};

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    // An empty file still succeeds with empty text: inserting nothing sets the failure flag on the
    // string stream, not on the file.
    s << in.rdbuf();
    out = s.str();
    return !in.bad();
}

}  // namespace

int runScriptMode(const ScriptModeOptions& options, const SessionOptions& sessionOptions,
                  const std::string& level, bool headless, int quality, float frameTime) {
    if (options.file.empty()) {
        std::fprintf(stderr, "stopline: --offscreen runs a script: give it with --script FILE\n");
        return 2;
    }
    // Equal flags mean both or neither was chosen, and a script needs exactly one of them.
    if (headless == options.offscreen) {
        std::fprintf(stderr, "stopline: a script runs either --headless or --offscreen\n");
        return 2;
    }
    std::string text;
    if (!readFile(options.file, text)) {
        std::fprintf(stderr, "stopline: cannot read the script '%s'\n", options.file.c_str());
        return 2;
    }
    script::ParseOptions po;
    po.offscreen = options.offscreen;
    script::ParseResult parsed = script::parseScript(text, po);
    if (!parsed.ok()) {
        // Nothing has run: the line is reported like a failed command, with its number.
        std::printf("FAIL %s (line %d): %s\n", parsed.errorSource.c_str(), parsed.errorLine,
                    parsed.error.c_str());
        return 2;
    }

    auto session = Session::open(sessionOptions);
    if (!session) return 1;
    // Done before a scene is loaded, so that the game's first look at the device already finds the
    // fixed description. It applies to offscreen runs as well.
    useHeadlessDevice(*session, options);
    engine::Engine& e = session->engine();

#if STOPLINE_WITH_WINDOW
    // Declared after the session so that it is destroyed first, while the engine it draws for
    // still exists.
    std::unique_ptr<OffscreenPicture> picture;
    if (options.offscreen) {
        RenderOptions ro;
        ro.quality = quality;
        picture = OffscreenPicture::open(*session, ro);
        // The reason has already been printed by open.
        if (!picture) return 1;
    } else {
        provideHeadlessBackends(e);
    }
#else
    // Offscreen scripts are stopline-window's; this program hands them on before it gets here.
    (void)quality;
    provideHeadlessBackends(e);
#endif
    // The services, the controls and the axes hook are locals in this order, so they are taken
    // down in reverse, with the hook gone before the services its call refers to.
    script::ScriptServices services(e, session->ui().screenSize());
    // The on-screen pedals and wheel, as a player has them, on the screen the interface is laid out on;
    // the script's own axes are set again after them.
    OnScreenDriving driving(e, [size = session->ui().screenSize()] { return size; });
    AfterDrivingControls axesAgain(e, [&services] { services.reapplyAxes(); });
    // The script starts once the first scene, or the level scene, has started.
    if (!level.empty()) {
        if (!openLevel(*session, level)) {
            std::fprintf(stderr, "stopline: the level scene could not be loaded (see the log)\n");
            return 1;
        }
    } else {
        e.loadScene(0);
        // A frame of zero seconds carries out the load without using up game time, so the script's
        // first command meets a started scene.
        e.frame(0.0f);
    }
    std::unique_ptr<script::ScriptHost> host;
#if STOPLINE_WITH_WINDOW
    // The host is chosen by whether a picture exists; without one the headless host below takes
    // over. Both step the game by the same fixed frameTime that the runner is given.
    if (picture) host = std::make_unique<OffscreenHost>(e, *picture, frameTime);
#endif
    if (!host) host = std::make_unique<HeadlessHost>(e, frameTime);
    script::ScriptRunner runner(*session, services, *host, frameTime);
    return runner.run(parsed.commands);
}

}  // namespace app
