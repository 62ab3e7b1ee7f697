/*
 * Runs a stopped, playing or paused state with its own clock and forwards changes to the backend
 * when there is one. play() resets the clock and notes the clip length, the start frame and the
 * settings already sent. onUpdate() compares against those notes to forward direct field changes,
 * then advances the clock and wraps or halts at the end.
 */
#include "platform/audio/audio_source.h"

#include <cmath>

#include "platform/audio/audio_backend.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/register.h"

namespace engine {

ENGINE_REGISTER(AudioSource, "AudioSource", "") {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.method("Play", &AudioSource::play);
    t.method("Pause", &AudioSource::pause);
    t.method("UnPause", &AudioSource::unPause);
    t.method("Stop", &AudioSource::stop);
}

AudioBackend* AudioSource::backend() const { return engine().system<AudioBackend>(); }

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        log::warn("AudioSource on ", gameObject().path(), ": cannot play while disabled or inactive");
        return;
    }
    if (clip.empty()) {
        log::warn("AudioSource on ", gameObject().path(), ": no clip to play");
        return;
    }
    AudioBackend* b = backend();
    state_ = State::Playing;
    time_ = 0.0f;
    length_ = b ? b->clipLength(clip) : -1.0f;
    // The backend reads the volume itself on play, so it counts as sent and onUpdate() does not
    // repeat it.
    sentVolume_ = volume;
    startFrame_ = engine().time().frameCount();
    // Told before play: a backend forgets a source's pitch when the source is disabled, and takes 1
    // for a source it has not heard of.
    if (b && (pitch != 1.0f || sentPitch_ != pitch)) b->setPitch(*this, pitch);
    sentPitch_ = pitch;
    if (b) b->play(*this);
}

void AudioSource::pause() {
    if (state_ != State::Playing) return;
    state_ = State::Paused;
    if (AudioBackend* b = backend()) b->pause(*this);
}

void AudioSource::unPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    if (AudioBackend* b = backend()) b->resume(*this);
}

void AudioSource::stop() {
    if (state_ == State::Stopped) return;
    halt();
}

void AudioSource::setPitch(float factor) {
    if (factor == pitch) return;
    pitch = factor;
    // Marked as sent here, or the next onUpdate() would pass the same pitch on again.
    sentPitch_ = factor;
    if (AudioBackend* b = backend()) b->setPitch(*this, factor);
}

void AudioSource::halt() {
    state_ = State::Stopped;
    time_ = 0.0f;
    if (AudioBackend* b = backend()) b->stop(*this);
}

void AudioSource::onEnable() {
    if (awoke_) return;
    // Set even when playOnAwake is off, so switching that on later does not start the sound at a
    // re-enable.
    awoke_ = true;
    if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onUpdate() {
    // Field changes made while paused wait here until the first update after unPause().
    if (state_ != State::Playing) return;
    if (volume != sentVolume_) {
        sentVolume_ = volume;
        if (AudioBackend* b = backend()) b->setVolume(*this, volume);
    }
    if (pitch != sentPitch_) {
        sentPitch_ = pitch;
        if (AudioBackend* b = backend()) b->setPitch(*this, pitch);
    }
    if (engine().time().frameCount() == startFrame_) return;
    time_ += engine().time().unscaledDeltaTime();
    // A negative length means unknown, so such a clip has no end to reach.
    if (length_ < 0.0f || time_ < length_) return;
    // The overshoot carries into the next round: a 2 s clip at 2.1 s continues from 0.1 s. A
    // looping clip of length zero stays at 0, since fmod by zero would give NaN.
    if (loop && length_ > 0.0f)
        time_ = std::fmod(time_, length_);
    else if (!loop)
        halt();
    else
        time_ = 0.0f;
}

}  // namespace engine
