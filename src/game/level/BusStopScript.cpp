/*
 * Connects a stop's area to the level controller: it finds the area below itself on creation and
 * later hands a detected stop to NextStop on the startPoint object, dropping it if that is unset.
 */
#include "game/level/BusStopScript.h"

#include "game/level/BusStopAreaScript.h"
#include "game/level/StartPointScript.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(BusStopScript, "BusStopScript", "") {
    t.field("startPoint", &BusStopScript::startPoint);
    t.field("id", &BusStopScript::id);
    t.field("area", &BusStopScript::area);
}

void BusStopScript::onCreate() {
    area = gameObject().getComponentInChildren<BusStopAreaScript>(true);
    if (auto* a = area.get()) {
        // Repeats what the area's own onCreate sets, so the area ends up unarmed whichever of the
        // two runs first.
        a->disabled = true;
        a->closed = true;
        a->disableMarker();
    }
}

void BusStopScript::StopDetected(BusStopAreaScript* detected) {
    if (!enabled()) return;
    auto* owner = startPoint.get();
    if (!owner) return;
    if (auto* controller = owner->getComponent<StartPointScript>()) controller->NextStop(this, detected);
}

}  // namespace game
