#pragma once
// Marks a bus model that the showroom does not sell. No behaviour of its own.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class CarIsSpecial : public engine::Behaviour {
    ENGINE_COMPONENT(CarIsSpecial)
};

}  // namespace game
