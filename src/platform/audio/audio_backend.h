#pragma once
// Where sound goes. AudioSource keeps the playing state and tells the backend (the first AudioBackend
// among the engine's systems) what changed; without one, sources keep their state and nothing sounds.
// A backend reads the source's clip, loop and volume when told to play, and the global listener volume
// (AudioListener::volume()) whenever it likes. A pitch other than 1 is handed over before play.
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class AudioSource;

class AudioBackend : public EngineSystem {
public:
    virtual void play(AudioSource& source) = 0;  // from the start
    virtual void pause(AudioSource& source) = 0;
    virtual void resume(AudioSource& source) = 0;
    virtual void stop(AudioSource& source) = 0;
    virtual void setVolume(AudioSource& source, float volume) = 0;
    // Playback-rate factor, also for the source's next play. A backend that cannot change pitch
    // plays every clip as it is.
    virtual void setPitch(AudioSource& /*source*/, float /*factor*/) {}
    // Seconds, or -1 when the clip's length is unknown (a clip it does not have).
    virtual float clipLength(const std::string& clip) = 0;
};

// Plays nothing and records what it was asked, for tests (headless runs switch the record off). Clip lengths
// come from clipLengths; clips not listed there have an unknown length.
class NullAudioBackend : public AudioBackend {
public:
    struct Call {
        std::string op;  // "play", "pause", "resume", "stop", "volume", "pitch"
        const AudioSource* source;
        std::string clip;
        float volume;
        float pitch = 1;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    std::map<std::string, float> clipLengths;
    bool recording = true;  // off: a silent backend for long runs, whose calls would pile up

    void play(AudioSource& s) override { record("play", s); }
    void pause(AudioSource& s) override { record("pause", s); }
    void resume(AudioSource& s) override { record("resume", s); }
    void stop(AudioSource& s) override { record("stop", s); }
    void setVolume(AudioSource& s, float volume) override;
    void setPitch(AudioSource& s, float factor) override;
    float clipLength(const std::string& clip) override;

private:
    void record(const char* op, AudioSource& s);
};

}  // namespace engine
