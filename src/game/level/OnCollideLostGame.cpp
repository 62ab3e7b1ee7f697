/*
 * Calls Lose on StartPointScript::activeScript whatever the colliding body is; without an active
 * controller nothing happens.
 */
#include "game/level/OnCollideLostGame.h"

#include "game/level/StartPointScript.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(OnCollideLostGame, "OnCollideLostGame", "") {}

void OnCollideLostGame::onCollisionEnter(const engine::Collision&) {
    if (auto* controller = StartPointScript::activeScript.get()) controller->Lose();
}

}  // namespace game
