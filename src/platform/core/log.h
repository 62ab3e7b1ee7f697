#pragma once
// The diagnostic log: plain lines to standard error and, once a data directory is known, to a log file.
#include <sstream>
#include <string>
#include <vector>

namespace engine::log {

enum class Level { Info, Warning, Error };

void write(Level level, const std::string& line);
// Opens (appending) the log file; lines written before are kept in memory and flushed into it.
void openFile(const std::string& path);
void closeFile();
// Standard error can be silenced (tests capture lines instead).
void setStderr(bool on);
// Lines are also kept in a bounded in-memory history, so that tests can read what was logged.
const std::vector<std::string>& history();
void clearHistory();

template <class... A>
std::string concat(A&&... a) {
    std::ostringstream s;
    (s << ... << a);
    return s.str();
}
template <class... A>
void info(A&&... a) {
    write(Level::Info, concat(std::forward<A>(a)...));
}
template <class... A>
void warn(A&&... a) {
    write(Level::Warning, concat(std::forward<A>(a)...));
}
template <class... A>
void error(A&&... a) {
    write(Level::Error, concat(std::forward<A>(a)...));
}

}  // namespace engine::log
