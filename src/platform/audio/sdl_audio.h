#pragma once
// Sound through SDL2_mixer: every playing AudioSource gets a mixer channel of its own, heard at its
// volume times the listener's. The clips are the synthesised ones of SoundBank, converted once at
// start-up to the device's format.
//
// Without an audio device (a server, CI) the backend says so once in the log and goes on silent: it
// still knows every clip's length, so sources start, loop and end exactly as they would with sound.
// SDL_mixer's channels are global, so only one backend at a time drives the device; a second one
// made while the first lives runs silent.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

struct Mix_Chunk;

namespace engine {

class SdlAudioBackend : public AudioBackend {
public:
    static constexpr int kSampleRate = 44100;

    // Opens the device or goes silent. Not registered by itself (makeAudioBackend does that); it
    // removes itself from the engine when destroyed, which must happen before the engine goes.
    explicit SdlAudioBackend(Engine& engine);
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    bool hasDevice() const { return open_; }

    void play(AudioSource& source) override;
    void pause(AudioSource& source) override;
    void resume(AudioSource& source) override;
    void stop(AudioSource& source) override;
    void setVolume(AudioSource& source, float volume) override;
    float clipLength(const std::string& clip) override;

    // Playback-rate factor of an "engine" source (1 idle .. 2 flat out), chosen among the pitched
    // variants engine_0..engine_4. Other clips keep their pitch. Kept for the source's next play too.
    void setPitch(AudioSource& source, float factor) override;
    float pitch(const AudioSource& source) const;

    // What the mixer is doing for a source, for tests and diagnostics. Channel -1: none.
    struct ChannelState {
        int channel = -1;
        std::string clip;  // the clip actually playing (an engine variant for "engine")
        bool playing = false;
        bool paused = false;
        int volume = 0;  // 0..128, the mixer's scale
    };
    ChannelState channelState(const AudioSource& source) const;

    // Follows the listener's volume.
    void onRender() override;
    void onComponentDisabled(Component& c) override;

private:
    struct Clip {
        std::vector<uint8_t> pcm;  // in the device's format
        Mix_Chunk* chunk = nullptr;
    };
    struct Voice {
        int channel = -1;
        std::string clip;  // the clip on the channel
        float volume = 1;
        bool looping = false;
    };

    bool openDevice(std::string& why);
    void convertClips();
    std::string clipToPlay(const AudioSource& s) const;
    void start(const AudioSource& s, Voice& v, const std::string& clip);
    void release(const AudioSource* s);
    int mixerVolume(float sourceVolume) const;

    Engine& engine_;
    bool open_ = false;
    bool startedAudio_ = false;
    float listenerVolume_ = 1;
    std::map<std::string, Clip> clips_;
    std::map<const AudioSource*, Voice> voices_;
    std::map<int, const AudioSource*> channelOwner_;
    std::map<const AudioSource*, float> pitch_;
    std::vector<std::string> warnedClips_;
};

// The game's audio: SDL_mixer when a device opens, else the same backend running silent. Registered
// with the engine; destroy it before the engine.
std::unique_ptr<AudioBackend> makeAudioBackend(Engine& engine);

}  // namespace engine
