#pragma once
// A camera: the renderer draws the world through the active one (see main()) from its object's pose,
// looking along the object's forward axis.
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/type_registry.h"

namespace engine {

class Camera : public Component {
    ENGINE_COMPONENT(Camera)
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color clearColor{0.53f, 0.81f, 0.92f, 1.0f};  // sky blue
    int depth = 0;

    // The enabled camera of an active object with the highest depth (the first found on a tie); null
    // when there is none.
    static Camera* main(Engine& engine);
};

}  // namespace engine
