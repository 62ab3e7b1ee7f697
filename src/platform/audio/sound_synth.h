#pragma once
// The game's sounds, synthesised at start-up as 16-bit mono PCM: the bus horn, the parking sensor's
// beeps at three rates, the engine hum at a few pitches and the interface click. No sound files ship.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct SoundClip {
    std::string name;
    std::vector<int16_t> samples;  // mono, at SoundBank::kSampleRate
    // The clip is one period of a repeating sound and wraps without a click.
    bool seamlessLoop = false;

    float length() const;
};

class SoundBank {
public:
    static constexpr int kSampleRate = 44100;
    // Pitch factors of "engine_0".."engine_4"; "engine" is the same sound as "engine_0".
    static constexpr int kEnginePitches = 5;
    static constexpr float kEnginePitchStep = 0.25f;

    // Builds every clip.
    SoundBank();

    // The bank every backend shares, built on first use.
    static const SoundBank& shared();

    const SoundClip* find(const std::string& name) const;
    // Seconds; 0 for a name the bank does not have.
    float clipLength(const std::string& name) const;
    const std::vector<SoundClip>& clips() const { return clips_; }

    // The engine variant that comes closest to a playback-rate factor (1 = idle).
    static std::string engineClipForPitch(float factor);
    static float enginePitchOf(int variant) { return 1.0f + kEnginePitchStep * float(variant); }

private:
    std::vector<SoundClip> clips_;
};

// Length in seconds of a clip of the shared bank (0 when there is none of that name).
float clipLength(const std::string& name);

namespace synth {
// Single sounds, exposed so that tests can check them one by one.
SoundClip horn();
// A beep of beepSeconds at 2 kHz followed by silence to fill one repetition period.
SoundClip sensorBeep(const std::string& name, float periodSeconds, float beepSeconds);
SoundClip engineHum(const std::string& name, float pitch);
SoundClip click();
}  // namespace synth

}  // namespace engine
