#pragma once
// Headless level runs: one level driven by the autopilot, and the validator that proves every mission
// can be won.
#include <string>

#include "session.h"

namespace app {

struct LevelRunResult {
    enum class Outcome { Won, Lost, Unfinished } outcome = Outcome::Unfinished;
    double time = 0;  // game seconds since the level scene started
    int livesUsed = 0;
    int livesAtStart = 0;
    int gold = 0;
    int stops = 0;         // stops served
    int stopsInRoute = 0;  // stops of the level
    std::string error;     // the level could not be started
};

// Stores the level as the one being played and opens the level scene now; false when it cannot load.
bool openLevel(Session& session, const std::string& level);

// Stores the level as the one being played, opens the level scene and runs it for up to maxSeconds of
// game time (negative: until it is won or lost), driven by the autopilot when asked.
LevelRunResult runLevel(Session& session, const std::string& level, bool autopilot, double maxSeconds,
                        float frameTime);
std::string describe(const LevelRunResult& r, const std::string& level);

// The catalogue bus named by an id ("0".."9") or a prefab name ("golf"), or -1.
int busFromArgument(const std::string& arg);
// Makes the bus the player's current one, in its first paint, in the open session's save.
void useBus(int bus);

// Plays every mission with the autopilot on a scratch save; prints a line per mission and a summary.
// bus >= 0: every run drives that catalogue bus instead of the save's current one. Returns the number
// of missions won.
int validateLevels(const SessionOptions& options, float frameTime, int jobs, int bus = -1);

}  // namespace app
