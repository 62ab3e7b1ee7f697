#pragma once
// Usage events, as the engine's service: a name and, at most, a few named values. The recording sink
// keeps them for tests and headless runs.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Analytics {
public:
    using Params = std::map<std::string, std::string>;
    virtual ~Analytics() = default;
    virtual void logEvent(std::string_view name, const Params& params = {}) = 0;
};

class RecordingAnalytics : public Analytics {
public:
    struct Event {
        std::string name;
        Params params;
        bool operator==(const Event&) const = default;
    };
    void logEvent(std::string_view name, const Params& params = {}) override;
    const std::vector<Event>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    std::vector<Event> events_;
};

}  // namespace engine
