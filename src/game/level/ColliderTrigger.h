#pragma once
// Relays trigger contacts to scene events, for bodies carrying the given tag (any body when empty).
// It fires only while the component is enabled; contacts still reach a disabled one.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/event.h"
#include "platform/core/type_registry.h"

namespace game {

class ColliderTrigger : public engine::Behaviour {
    ENGINE_COMPONENT(ColliderTrigger)
public:
    std::string tag;
    engine::Event enter;
    engine::Event exit;

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    bool matches(const engine::Collider& other) const;
};

}  // namespace game
