/*
 * Sends each line, prefixed by its level, to standard error and to the file while one is open, and
 * keeps it without the prefix in a shared history.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <deque>

namespace engine::log {
namespace {
constexpr size_t kHistoryMax = 4096;
std::FILE* gFile = nullptr;
bool gStderr = true;
std::vector<std::string> gHistory;
}  // namespace

void write(Level level, const std::string& line) {
    const char* prefix = level == Level::Error ? "error: " : level == Level::Warning ? "warning: " : "";
    if (gStderr) std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
    if (gFile) {
        std::fprintf(gFile, "%s%s\n", prefix, line.c_str());
        // Flushed per line, so what was logged survives if the process dies right after.
        std::fflush(gFile);
    }
    // At 4096 lines the oldest 2048 go together, so most writes avoid shifting the whole vector.
    if (gHistory.size() >= kHistoryMax) gHistory.erase(gHistory.begin(), gHistory.begin() + kHistoryMax / 2);
    gHistory.push_back(line);
}

void openFile(const std::string& path) {
    closeFile();
    gFile = std::fopen(path.c_str(), "a");
    if (!gFile) write(Level::Warning, "cannot open log file " + path);
}

void closeFile() {
    if (gFile) std::fclose(gFile);
    gFile = nullptr;
}

void setStderr(bool on) { gStderr = on; }
const std::vector<std::string>& history() { return gHistory; }
void clearHistory() { gHistory.clear(); }

}  // namespace engine::log
