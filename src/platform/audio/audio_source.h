#pragma once
// A sound player on an object. It keeps its own state and clock, so game logic behaves the same with
// or without a sound backend:
//   - time counts unscaled seconds while playing (sound does not slow down with the time scale);
//   - a clip whose length the backend knows stops at its end, or wraps when looping;
//   - a clip of unknown length (no backend, or one without that clip) plays until stopped.
// The clip, loop and volume are handed to the backend on play(); volume and pitch changes follow each
// frame, and setPitch() passes a new pitch on at once.
// Disabling the source (or its object) stops it; playOnAwake plays it on its first enable only.
#include <cstdint>
#include <string>

#include "platform/core/object.h"
#include "platform/core/playable_sound.h"
#include "platform/core/type_registry.h"

namespace engine {

class AudioBackend;

class AudioSource : public Component, public PlayableSound {
    ENGINE_COMPONENT(AudioSource)
public:
    std::string clip;
    float volume = 1.0f;
    float pitch = 1.0f;  // playback-rate factor
    bool loop = false;
    bool playOnAwake = false;

    // From the start, also when already playing or paused. Ignored (with a warning) when there is no
    // clip or the source is not active and enabled.
    void play() override;
    void pause();    // only while playing
    void unPause();  // only while paused
    void stop() override;
    void setPitch(float factor) override;

    bool isPlaying() const override { return state_ == State::Playing; }
    const std::string& soundClip() const override { return clip; }
    bool canPlay() const override { return isActiveAndEnabled(); }
    bool isPaused() const { return state_ == State::Paused; }
    float time() const { return time_; }
    // Seconds, or -1 when unknown; read from the backend at play().
    float clipLength() const { return length_; }

    void onEnable() override;
    void onDisable() override;
    void onUpdate() override;

private:
    enum class State { Stopped, Playing, Paused };
    AudioBackend* backend() const;
    void halt();

    State state_ = State::Stopped;
    float time_ = 0.0f;
    float length_ = -1.0f;
    float sentVolume_ = 1.0f;
    float sentPitch_ = 1.0f;
    uint64_t startFrame_ = 0;  // the frame that play() was called in does not count towards time
    bool awoke_ = false;
};

}  // namespace engine
