/*
 * Appends each event, with its name copied, to an in-memory list.
 */
#include "platform/analytics/analytics.h"

namespace engine {

void RecordingAnalytics::logEvent(std::string_view name, const Params& params) {
    events_.push_back({std::string(name), params});
}

}  // namespace engine
