/*
 * Ties an audio source to the button on the same object: onStart looks both up and adds press and
 * release listeners, which play and stop the sound, and onDestroy removes them.
 */
#include "game/level/Korna.h"

#include "platform/audio/audio_source.h"
#include "platform/core/register.h"
#include "platform/ui/button.h"

namespace game {

ENGINE_REGISTER(Korna, "Korna", "") {
    t.method("OnPointerDown", &Korna::OnPointerDown);
    t.method("OnPointerUp", &Korna::OnPointerUp);
}

void Korna::onStart() {
    ses = gameObject().getComponent<engine::AudioSource>();
    // The button on this object reports press and release; the horn needs no wiring in the scene.
    if (auto* b = gameObject().getComponent<engine::Button>()) {
        button_ = b;
        downListener_ = b->onPointerDown.addListener([this] { OnPointerDown(); });
        upListener_ = b->onPointerUp.addListener([this] { OnPointerUp(); });
    }
}

void Korna::onDestroy() {
    // The listeners capture this, so they must not outlive the component. The reference is empty
    // if onStart found no button.
    if (auto* b = button_.get()) {
        b->onPointerDown.removeListener(downListener_);
        b->onPointerUp.removeListener(upListener_);
    }
}

void Korna::OnPointerDown() {
    if (auto* s = ses.get()) s->play();
}

void Korna::OnPointerUp() {
    if (auto* s = ses.get()) s->stop();
}

}  // namespace game
