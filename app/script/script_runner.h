#pragma once
// Plays a parsed script against a running game: each command runs frames, clicks, sets or checks, and
// prints "ok SOURCE" or "FAIL SOURCE (line N): reason" on standard output. The first failure ends the run.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "script/script_parser.h"
#include "script/script_services.h"
#include "session.h"

namespace app::script {

// What a run is played in: a headless engine, or one that can also draw a picture of the moment.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // One frame at the run's fixed frame time.
    virtual void frame() = 0;
    // Draws the game as it stands into a PNG; false and the reason when it cannot.
    virtual bool screenshot(const std::string& file, std::string* why) = 0;
};

class ScriptRunner {
public:
    ScriptRunner(Session& session, ScriptServices& services, ScriptHost& host, float frameTime,
                 std::FILE* out = stdout);
    // 0 when every command passed, 1 at the first failure.
    int run(const std::vector<Command>& commands);

private:
    // Empty when the command passed; otherwise the reason. Lines a print command prints go to `printed`.
    std::string execute(const Command& c, std::vector<std::string>& printed);
    std::string runFrames(long frames);
    std::string until(const Command& c);
    std::string click(const Command& c, bool mustBeThere);
    // scroll and drag: the pointer's steps at the target's centre, one a frame.
    std::string pointerGesture(const Command& c);
    std::string expectPref(const Command& c);
    // press and release: a finger on an on-screen control, run until the controls report it.
    std::string finger(const Command& c);
    long framesFor(double seconds) const;
    engine::Vec2 screenSize() const;

    Session& session_;
    ScriptServices& services_;
    ScriptHost& host_;
    float frameTime_;
    std::FILE* out_;
    // Every scene start since the run began, in order.
    std::shared_ptr<std::vector<std::string>> startedScenes_ = std::make_shared<std::vector<std::string>>();
    std::string note_;  // added to the command's "ok" line
};

// One save entry as "prefs dump" prints it: KEY<TAB>TYPE<TAB>VALUE.
std::string prefLine(const engine::PreferenceStore::Entry& e);

}  // namespace app::script
