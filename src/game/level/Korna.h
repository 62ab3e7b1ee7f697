#pragma once
// The horn button: the horn sounds from its start while the pointer is held on the button.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace engine {
class AudioSource;
class Button;
}  // namespace engine

namespace game {

class Korna : public engine::Behaviour {
    ENGINE_COMPONENT(Korna)
public:
    engine::Ref<engine::AudioSource> ses;

    void onStart() override;
    void onDestroy() override;
    void OnPointerDown();
    void OnPointerUp();

private:
    engine::Ref<engine::Button> button_;
    int downListener_ = 0;
    int upListener_ = 0;
};

}  // namespace game
