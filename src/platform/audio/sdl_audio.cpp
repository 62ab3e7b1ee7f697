#include "platform/audio/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/sound_synth.h"
#include "platform/core/log.h"

namespace engine {

namespace {
// The game rarely plays more than a handful at once, but every parking sensor keeps three paused
// sources primed; the mixer grows past this when it has to.
constexpr int kInitialChannels = 32;
// One backend at a time owns SDL_mixer's global channels.
bool gDeviceTaken = false;

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own lines to standard error when it finds no sound card (eight of them before
// SDL's one error); the player should read only ours, which carries SDL's reason. SDL opens the same
// shared library by name, so a handler set on it here holds for SDL's use as well. Never closed: the
// handler must outlive every call into the library. Without ALSA there is nothing to quiet.
void quietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto* set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&ignoreAlsaError);
}
}  // namespace

SdlAudioBackend::SdlAudioBackend(Engine& engine) : engine_(engine) {
    std::string why;
    if (gDeviceTaken)
        why = "another audio backend holds it";
    else if (openDevice(why)) {
        open_ = gDeviceTaken = true;
        convertClips();
    }
    if (!open_) log::info("no audio device; the game runs silent (", why, ")");
    listenerVolume_ = AudioListener::volume();
}

SdlAudioBackend::~SdlAudioBackend() {
    engine_.removeSystem(this);
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, c] : clips_) Mix_FreeChunk(c.chunk);
    Mix_CloseAudio();
    if (startedAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gDeviceTaken = false;
}

bool SdlAudioBackend::openDevice(std::string& why) {
    quietAlsa();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
            return false;
        }
        startedAudio_ = true;
    }
    // Small buffers keep the horn on the finger; 1024 frames is about 23 ms.
    if (Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
        why = Mix_GetError();
        if (startedAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        startedAudio_ = false;
        return false;
    }
    Mix_AllocateChannels(kInitialChannels);
    return true;
}

void SdlAudioBackend::convertClips() {
    // The device may have come up at another rate or channel count than asked for; the clips are
    // converted to whatever it has, once, so playing one costs nothing.
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    for (auto& clip : SoundBank::shared().clips()) {
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, SoundBank::kSampleRate, format, Uint8(channels), freq) <
            0) {
            log::warn("cannot convert sound '", clip.name, "': ", SDL_GetError());
            continue;
        }
        Clip c;
        cvt.len = int(clip.samples.size() * sizeof(int16_t));
        c.pcm.resize(size_t(cvt.len) * size_t(std::max(cvt.len_mult, 1)));
        std::memcpy(c.pcm.data(), clip.samples.data(), size_t(cvt.len));
        if (cvt.needed) {
            cvt.buf = c.pcm.data();
            if (SDL_ConvertAudio(&cvt) != 0) {
                log::warn("cannot convert sound '", clip.name, "': ", SDL_GetError());
                continue;
            }
            c.pcm.resize(size_t(cvt.len_cvt));
        }
        c.chunk = Mix_QuickLoad_RAW(c.pcm.data(), Uint32(c.pcm.size()));
        if (!c.chunk) {
            log::warn("cannot load sound '", clip.name, "': ", Mix_GetError());
            continue;
        }
        // The vector's buffer moves with it, so the chunk stays valid.
        clips_.emplace(clip.name, std::move(c));
    }
}

int SdlAudioBackend::mixerVolume(float sourceVolume) const {
    float v = std::clamp(sourceVolume, 0.0f, 1.0f) * listenerVolume_;
    return int(std::lround(v * float(MIX_MAX_VOLUME)));
}

std::string SdlAudioBackend::clipToPlay(const AudioSource& s) const {
    if (s.clip != "engine") return s.clip;
    auto it = pitch_.find(&s);
    return SoundBank::engineClipForPitch(it == pitch_.end() ? 1.0f : it->second);
}

void SdlAudioBackend::start(const AudioSource& s, Voice& v, const std::string& clip) {
    auto it = clips_.find(clip);
    if (it == clips_.end()) {
        if (std::find(warnedClips_.begin(), warnedClips_.end(), clip) == warnedClips_.end()) {
            warnedClips_.push_back(clip);
            log::warn("no sound named '", clip, "'");
        }
        return;
    }
    int loops = v.looping ? -1 : 0;
    int ch = Mix_PlayChannel(v.channel, it->second.chunk, loops);
    if (ch < 0 && v.channel < 0) {
        Mix_AllocateChannels(Mix_AllocateChannels(-1) * 2);
        ch = Mix_PlayChannel(-1, it->second.chunk, loops);
    }
    if (ch < 0) {
        log::warn("cannot play sound '", clip, "': ", Mix_GetError());
        v.channel = -1;
        return;
    }
    // A channel whose sound ended by itself is free for the mixer to hand out again; its old source
    // no longer owns it.
    if (auto prev = channelOwner_.find(ch); prev != channelOwner_.end() && prev->second != &s)
        voices_[prev->second].channel = -1;
    channelOwner_[ch] = &s;
    v.channel = ch;
    v.clip = clip;
    Mix_Volume(ch, mixerVolume(v.volume));
}

void SdlAudioBackend::release(const AudioSource* s) {
    auto it = voices_.find(s);
    if (it == voices_.end()) return;
    if (int ch = it->second.channel; ch >= 0) {
        Mix_HaltChannel(ch);
        channelOwner_.erase(ch);
    }
    voices_.erase(it);
}

void SdlAudioBackend::play(AudioSource& s) {
    if (!open_) return;
    Voice& v = voices_[&s];
    if (v.channel >= 0) {
        Mix_HaltChannel(v.channel);
        channelOwner_.erase(v.channel);
        v.channel = -1;
    }
    v.volume = s.volume;
    v.looping = s.loop;
    start(s, v, clipToPlay(s));
}

void SdlAudioBackend::pause(AudioSource& s) {
    auto it = voices_.find(&s);
    if (it != voices_.end() && it->second.channel >= 0) Mix_Pause(it->second.channel);
}

void SdlAudioBackend::resume(AudioSource& s) {
    auto it = voices_.find(&s);
    if (it == voices_.end() || it->second.channel < 0) return;
    Voice& v = it->second;
    // The pitch may have moved while paused.
    std::string wanted = clipToPlay(s);
    if (wanted != v.clip && v.looping)
        start(s, v, wanted);
    else
        Mix_Resume(v.channel);
}

void SdlAudioBackend::stop(AudioSource& s) { release(&s); }

void SdlAudioBackend::setVolume(AudioSource& s, float volume) {
    auto it = voices_.find(&s);
    if (it == voices_.end()) return;
    it->second.volume = volume;
    if (it->second.channel >= 0) Mix_Volume(it->second.channel, mixerVolume(volume));
}

float SdlAudioBackend::clipLength(const std::string& clip) {
    // The same answer with and without a device: a source's clock must not depend on the hardware.
    float len = SoundBank::shared().clipLength(clip);
    return len > 0 ? len : -1.0f;
}

void SdlAudioBackend::setPitch(AudioSource& s, float factor) {
    pitch_[&s] = factor;
    if (!open_ || s.clip != "engine") return;
    auto it = voices_.find(&s);
    if (it == voices_.end() || it->second.channel < 0) return;
    Voice& v = it->second;
    std::string wanted = clipToPlay(s);
    // Switched only while sounding; a paused source picks its pitch up when it resumes.
    if (wanted != v.clip && v.looping && !Mix_Paused(v.channel)) start(s, v, wanted);
}

float SdlAudioBackend::pitch(const AudioSource& s) const {
    auto it = pitch_.find(&s);
    return it == pitch_.end() ? 1.0f : it->second;
}

SdlAudioBackend::ChannelState SdlAudioBackend::channelState(const AudioSource& s) const {
    ChannelState st;
    auto it = voices_.find(&s);
    if (!open_ || it == voices_.end() || it->second.channel < 0) return st;
    st.channel = it->second.channel;
    st.clip = it->second.clip;
    st.playing = Mix_Playing(st.channel) != 0;
    st.paused = Mix_Paused(st.channel) != 0;
    st.volume = Mix_Volume(st.channel, -1);
    return st;
}

void SdlAudioBackend::onRender() {
    float lv = AudioListener::volume();
    if (lv == listenerVolume_) return;
    listenerVolume_ = lv;
    for (auto& [src, v] : voices_)
        if (v.channel >= 0) Mix_Volume(v.channel, mixerVolume(v.volume));
}

void SdlAudioBackend::onComponentDisabled(Component& c) {
    auto* s = c.as<AudioSource>();
    if (!s) return;
    // The source stops itself when disabled; this covers one going away without that, and keeps a
    // later source at the same address from inheriting its pitch.
    release(s);
    pitch_.erase(s);
}

std::unique_ptr<AudioBackend> makeAudioBackend(Engine& engine) {
    auto backend = std::make_unique<SdlAudioBackend>(engine);
    engine.addSystem(backend.get());
    return backend;
}

}  // namespace engine
