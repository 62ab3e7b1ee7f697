#include "platform/audio/audio_listener.h"

#include "platform/core/register.h"

namespace engine {

ENGINE_REGISTER(AudioListener, "AudioListener", "") {}

namespace {
float gVolume = 1.0f;
}

float AudioListener::volume() { return gVolume; }

// Written so that NaN lands on 0 rather than passing through.
void AudioListener::setVolume(float v) { gVolume = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }

}  // namespace engine
