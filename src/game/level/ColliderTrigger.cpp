/*
 * Passes both trigger callbacks through one filter and invokes enter or exit for those that match.
 */
#include "game/level/ColliderTrigger.h"

#include "platform/core/register.h"
#include "platform/physics/collider.h"

namespace game {

ENGINE_REGISTER(ColliderTrigger, "ColliderTrigger", "") {
    t.field("tag", &ColliderTrigger::tag);
    t.field("enter", &ColliderTrigger::enter);
    t.field("exit", &ColliderTrigger::exit);
}

// Enter and exit are judged separately: a body that entered while the component was disabled can
// still fire exit once it is enabled.
bool ColliderTrigger::matches(const engine::Collider& other) const {
    if (!enabled()) return false;
    return tag.empty() || other.gameObject().tag == tag;
}

void ColliderTrigger::onTriggerEnter(engine::Collider& other) {
    if (matches(other)) enter.invoke();
}

void ColliderTrigger::onTriggerExit(engine::Collider& other) {
    if (matches(other)) exit.invoke();
}

}  // namespace game
