#pragma once
// The pearl balance on the text of its own object, refreshed once a second.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"
#include "platform/ui/text.h"

namespace game {

class PearlIndicator : public engine::Behaviour {
    ENGINE_COMPONENT(PearlIndicator)
public:
    engine::Ref<engine::Text> text;

    void onStart() override;
    void Tick();

    // At least two digits, thousands grouped with ",": 5 -> "05", 1234 -> "1,234".
    static std::string Grouped(int value);
};

}  // namespace game
