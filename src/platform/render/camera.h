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
    // With a sky, what no object covers shows a gradient from the horizon colour up to the zenith
    // colour with the sun in it, instead of the clear colour.
    bool sky = false;
    Color skyHorizon{0.80f, 0.87f, 0.93f, 1.0f};
    Color skyZenith{0.32f, 0.53f, 0.80f, 1.0f};
    // Distance fog along the view, from nothing at fogStart to all fog at fogEnd (metres); none unless
    // fogEnd > fogStart. Its colour is the sky's horizon (the clear colour without a sky), and nothing
    // beyond fogEnd is drawn: it would be all fog.
    float fogStart = 0.0f;
    float fogEnd = 0.0f;

    // The enabled camera of an active object with the highest depth (the first found on a tie); null
    // when there is none.
    static Camera* main(Engine& engine);
};

}  // namespace engine
