#pragma once
// In the shared level scene: shows only the content of the level being loaded. A child tagged "mekan"
// is a place shared by the levels listed in its name, separated by ",".
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class LevelSelector : public engine::Behaviour {
    ENGINE_COMPONENT(LevelSelector)
public:
    void onStart() override;
};

}  // namespace game
