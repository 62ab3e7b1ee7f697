#pragma once
// The default analytics sink: every event is appended to a local file as one JSON object a line,
// {"time": "...", "name": "...", ...}. Nothing is sent anywhere. Each event is one append of a whole
// line, so a reader beside the running game (or another game process) sees whole lines only, and a
// killed game loses at most the event it was writing.
#include <functional>
#include <string>
#include <vector>

#include "platform/analytics/analytics.h"

namespace engine {

inline constexpr const char* kAnalyticsFileName = "analytics.jsonl";

class FileAnalytics : public Analytics {
public:
    // `now` gives the local time of an event as text ("2026-12-22T10:30:00").
    FileAnalytics(std::string path, std::function<std::string()> now);
    void logEvent(std::string_view name, const Params& params = {}) override;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::function<std::string()> now_;
    bool failing_ = false;  // the last append failed: said once in the log, not on every event
};

struct StoredEvent {
    std::string time;
    std::string name;
    Analytics::Params params;
};

// Reads an events file; a line that is not a whole event (a torn last line) is counted in `skipped`
// and left out. A missing file reads as no events. Opens the file for reading only.
std::vector<StoredEvent> readEventsFile(const std::string& path, int* skipped = nullptr);

}  // namespace engine
