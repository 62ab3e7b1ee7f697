#pragma once
// The countdown of the level's time limit, refreshed once a second; it hides itself for good once no
// time is left (at once in a level without a limit).
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"
#include "platform/ui/text.h"

namespace game {

class StartPointScript;

class TimeIndicator : public engine::Behaviour {
    ENGINE_COMPONENT(TimeIndicator)
public:
    engine::Ref<engine::Text> text;
    engine::Ref<StartPointScript> sp;

    void onStart() override;
    void timer();
};

}  // namespace game
