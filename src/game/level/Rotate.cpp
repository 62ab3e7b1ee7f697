/*
 * Keeps its own Euler angles, seeded at start, and writes all three back each frame over any other
 * rotation change.
 */
#include "game/level/Rotate.h"

#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(Rotate, "Rotate", "") { t.field("angle", &Rotate::angle); }

void Rotate::onStart() { angle = transform().eulerAngles(); }

void Rotate::onUpdate() {
    angle.y += engine().time().deltaTime() * 100.0f;
    transform().setEulerAngles(angle);
}

}  // namespace game
