#pragma once
// Whitens the first image in the subtree of one object when the level first runs.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class FirstLevel : public engine::Behaviour {
    ENGINE_COMPONENT(FirstLevel)
public:
    engine::Ref<engine::GameObject> color;

    void onStart() override;
};

}  // namespace game
