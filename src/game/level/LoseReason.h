#pragma once
// One part of the lose panel: its children show only for the reason this part stands for.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class LoseReason : public engine::Behaviour {
    ENGINE_COMPONENT(LoseReason)
public:
    enum class Reason { lose = 0, timesup = 1 };

    Reason reason = Reason::lose;

    void Set(Reason r);
};

}  // namespace game
