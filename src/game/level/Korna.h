#pragma once
// The horn button: the horn sounds from its start while the pointer is held on the button.
#include "platform/core/behaviour.h"

namespace engine {
class AudioSource;
}

namespace game {

class Korna : public engine::Behaviour {
    ENGINE_COMPONENT(Korna)
public:
    engine::Ref<engine::AudioSource> ses;

    void onStart() override;
    void OnPointerDown();
    void OnPointerUp();
};

}  // namespace game
