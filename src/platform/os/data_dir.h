#pragma once
// Where saves, preferences and the log file live.
#include <string>

namespace engine {

// The --data-dir value when given (non-empty), else $XDG_DATA_HOME/stopline when XDG_DATA_HOME is set
// and absolute, else $HOME/.local/share/stopline.
std::string resolveDataDir(const std::string& overrideDir);

// Creates dir and any missing parents; the ones created get mode 0700 (saves are the player's own).
// Existing directories are left as they are. False and one log line on failure.
bool ensureDirectory(const std::string& dir);

}  // namespace engine
