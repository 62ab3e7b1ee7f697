#pragma once
// The command line of scripted runs: `--headless --script FILE` and `--offscreen --script FILE`, with the
// device description unattended runs report.
#include <string>

#include "session.h"

namespace CLI {
class App;
}

namespace app {

struct ScriptModeOptions {
    std::string file;
    bool offscreen = false;
    std::string deviceOs;  // empty: the fixed headless description
    int deviceMemoryMB = 0;
    bool wanted() const { return !file.empty() || offscreen; }
};

void addScriptOptions(CLI::App& cli, ScriptModeOptions& options);

// The device description of a run without a player (--headless, scripts), set on the session's engine.
void useHeadlessDevice(Session& session, const ScriptModeOptions& options);
// A run with a picture: the machine's own description, with what --device-os and --device-memory set.
void useDeviceOverrides(Session& session, const ScriptModeOptions& options);

// Reads and parses the script (status 2 on a line that does not parse, before anything runs), opens the
// game headless or offscreen, starts it from its first scene or, with a level, in that level opened the
// way the menu opens it, and plays the script. Status 0 when it passed, 1 at the first failure.
int runScriptMode(const ScriptModeOptions& options, const SessionOptions& session, const std::string& level,
                  bool headless, int quality, float frameTime);

}  // namespace app
