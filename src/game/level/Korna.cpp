#include "game/level/Korna.h"

#include "platform/audio/audio_source.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(Korna, "Korna", "") {
    t.method("OnPointerDown", &Korna::OnPointerDown);
    t.method("OnPointerUp", &Korna::OnPointerUp);
}

void Korna::onStart() { ses = gameObject().getComponent<engine::AudioSource>(); }

void Korna::OnPointerDown() {
    if (auto* s = ses.get()) s->play();
}

void Korna::OnPointerUp() {
    if (auto* s = ses.get()) s->stop();
}

}  // namespace game
