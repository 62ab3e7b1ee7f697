#pragma once
// Gives one material slot of another vehicle a random colour from a list, each time it is enabled. A
// vehicle drawn by a model batch takes the colour as the batch's paint instead.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/type_registry.h"

namespace game {

class CarColor : public engine::Behaviour {
    ENGINE_COMPONENT(CarColor)
public:
    std::vector<engine::Color> carColor;
    engine::Ref<engine::GameObject> car;
    int material = 0;  // slot of the car's renderer

    void onEnable() override;
};

}  // namespace game
