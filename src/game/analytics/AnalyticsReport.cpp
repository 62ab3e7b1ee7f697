/*
 * Passes an event name to the running engine's analytics service, or returns false when either of
 * them is absent.
 */
#include "game/analytics/AnalyticsReport.h"

#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"

namespace game {

bool ReportEvent(const std::string& name) {
    if (!engine::Engine::hasCurrent()) return false;
    auto* sink = engine::Engine::current().findService<engine::Analytics>();
    if (!sink) return false;
    sink->logEvent(name);
    return true;
}

}  // namespace game
