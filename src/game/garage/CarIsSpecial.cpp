/*
 * Registers a marker without fields; Marketing tests for its presence.
 */
#include "game/garage/CarIsSpecial.h"

#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(CarIsSpecial, "CarIsSpecial", "") {}

}  // namespace game
