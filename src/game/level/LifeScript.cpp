/*
 * Forwards each reported collision to the StartPointScript in sp; while sp is unset, the contact
 * is dropped.
 */
#include "game/level/LifeScript.h"

#include "game/level/StartPointScript.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(LifeScript, "LifeScript", "") {
    t.field("sp", &LifeScript::sp);
    t.method("collide", &LifeScript::collide);
}

void LifeScript::collide() {
    if (auto* controller = sp.get()) controller->collide();
}

}  // namespace game
