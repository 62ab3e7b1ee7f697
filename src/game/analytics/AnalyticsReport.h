#pragma once
// The game's usage events go to the engine's analytics service when the run has one; a run without
// it sends nothing.
#include <string>

namespace game {

// True when an analytics service took the event.
bool ReportEvent(const std::string& name);

}  // namespace game
