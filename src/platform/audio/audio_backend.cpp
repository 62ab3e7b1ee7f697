/*
 * A silent backend: while recording is on, each request is appended to calls with a snapshot of
 * the source's settings, and clip lengths come from a lookup table.
 */
#include "platform/audio/audio_backend.h"

#include "platform/audio/audio_source.h"

namespace engine {

void NullAudioBackend::record(const char* op, AudioSource& s) {
    if (!recording) return;
    calls.push_back({op, &s, s.clip, s.volume, s.pitch});
}

void NullAudioBackend::setVolume(AudioSource& s, float volume) {
    if (!recording) return;
    // Takes the volume from the argument, so the entry shows what was passed.
    calls.push_back({"volume", &s, s.clip, volume, s.pitch});
}

void NullAudioBackend::setPitch(AudioSource& s, float factor) {
    if (!recording) return;
    calls.push_back({"pitch", &s, s.clip, s.volume, factor});
}

float NullAudioBackend::clipLength(const std::string& clip) {
    auto it = clipLengths.find(clip);
    return it == clipLengths.end() ? -1.0f : it->second;
}

}  // namespace engine
