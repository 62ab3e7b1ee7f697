#pragma once
// Marks which mobile input mode is selected. The markers are ordered tilt, steering wheel, buttons,
// which is not the order of the mode numbers.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class GamePlay_Settings : public engine::Behaviour {
    ENGINE_COMPONENT(GamePlay_Settings)
public:
    std::vector<engine::Ref<engine::GameObject>> Cnt_select;

    void onUpdate() override;
};

}  // namespace game
