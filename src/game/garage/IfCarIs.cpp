/*
 * Compares the showroom's selected bus with car on every update and switches the direct children
 * to match. An index outside the catalogue hides them; without a Marketing reference they stay as
 * they are.
 */
#include "game/garage/IfCarIs.h"

#include "game/data/GameConfigs.h"
#include "game/garage/Marketing.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(IfCarIs, "IfCarIs", "") {
    t.field("marketing", &IfCarIs::marketing);
    t.field("car", &IfCarIs::car);
}

void IfCarIs::onUpdate() {
    const Marketing* m = marketing.get();
    if (!m) return;
    const int i = m->selectedBusIndex;
    const bool shown =
        i >= 0 && size_t(i) < GameConfigs::Busses.size() && GameConfigs::Busses[size_t(i)] == car;
    for (auto& child : gameObject().children()) child->setActive(shown);
}

}  // namespace game
