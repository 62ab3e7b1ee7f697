#pragma once
// The ears of the scene. Only the global volume matters: every source is heard at its own volume times
// this one. The component exists so that scene data can place a listener on the camera.
#include "platform/core/object.h"
#include "platform/core/type_registry.h"

namespace engine {

class AudioListener : public Component {
    ENGINE_COMPONENT(AudioListener)
public:
    static float volume();
    static void setVolume(float v);  // clamped to 0..1
};

}  // namespace engine
