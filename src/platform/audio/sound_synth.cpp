#include "platform/audio/sound_synth.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kRate = SoundBank::kSampleRate;

int samplesFor(double seconds) { return int(std::lround(seconds * kRate)); }

// Scales to the wanted peak so that every clip sits at a known loudness, whatever the synthesis summed to.
std::vector<int16_t> toPcm(const std::vector<float>& v, float peak) {
    float maxAbs = 0;
    for (float s : v) maxAbs = std::max(maxAbs, std::fabs(s));
    float gain = maxAbs > 0 ? peak / maxAbs : 0;
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = int16_t(std::lround(std::clamp(v[i] * gain, -1.0f, 1.0f) * 32767.0f));
    return out;
}

// PolyBLEP correction: rounds off the jump of a naive saw or square over one sample, which removes most
// of the aliasing the naive waveform would fold back below 20 kHz.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Oscillator {
    double freq;
    double phase = 0;  // 0..1

    double saw() {
        double dt = freq / kRate;
        double v = 2.0 * phase - 1.0 - polyBlep(phase, dt);
        advance(dt);
        return v;
    }
    double square() {
        double dt = freq / kRate;
        double v =
            (phase < 0.5 ? 1.0 : -1.0) + polyBlep(phase, dt) - polyBlep(std::fmod(phase + 0.5, 1.0), dt);
        advance(dt);
        return v;
    }
    void advance(double dt) {
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
    }
};

// Linear ramps in and out; the sound between them at full level.
double fadeInOut(double t, double length, double in, double out) {
    double g = 1.0;
    if (t < in) g = t / in;
    if (t > length - out) g = std::min(g, std::max(0.0, (length - t) / out));
    return g;
}

}  // namespace

float SoundClip::length() const { return float(samples.size()) / float(SoundBank::kSampleRate); }

namespace synth {

SoundClip horn() {
    const double length = 1.2;
    const int n = samplesFor(length);
    // Two voices a major-third-ish apart, each doubled a few hertz off so that they beat like a real
    // twin-trumpet air horn rather than a test tone.
    Oscillator lowA{350.0}, lowB{352.6}, highA{440.0}, highB{437.1};
    std::vector<float> v(static_cast<size_t>(n));
    double lp = 0;
    const double lpCoeff = 1.0 - std::exp(-kTwoPi * 3200.0 / kRate);  // one-pole low-pass takes the edge off
    for (int i = 0; i < n; ++i) {
        double t = i / kRate;
        double s = 0.5 * (lowA.square() + lowB.square()) * 0.55 + 0.5 * (highA.saw() + highB.saw()) * 0.45;
        // Quick attack, the pressure sagging a little after the first tenth of a second, short release.
        double env = fadeInOut(t, length, 0.015, 0.12) * (0.85 + 0.15 * std::exp(-t / 0.1));
        lp += lpCoeff * (s * env - lp);
        v[size_t(i)] = float(lp);
    }
    return {"horn", toPcm(v, 0.8f), false};
}

SoundClip sensorBeep(const std::string& name, float periodSeconds, float beepSeconds) {
    const int n = samplesFor(periodSeconds);
    const int beepN = std::min(n, samplesFor(beepSeconds));
    std::vector<float> v(size_t(n), 0.0f);
    for (int i = 0; i < beepN; ++i) {
        double t = i / kRate;
        // A touch of third harmonic makes the beep cut through the engine hum.
        double s = std::sin(kTwoPi * 2000.0 * t) + 0.2 * std::sin(kTwoPi * 6000.0 * t);
        v[size_t(i)] = float(s * fadeInOut(t, beepSeconds, 0.004, 0.006));
    }
    // The clip starts at silence and ends in silence, so it loops without a click.
    return {name, toPcm(v, 0.6f), true};
}

SoundClip engineHum(const std::string& name, float pitch) {
    // One second holds a whole number of periods of every partial (40 Hz steps of 10 Hz, half-rate
    // rumble included), so the loop point is seamless at every pitch variant.
    const int n = samplesFor(1.0);
    const double f0 = 40.0 * double(pitch);
    constexpr int kHarmonics = 10;
    // Each partial is a phasor turned by a fixed step per sample: a multiply instead of a sine per
    // sample keeps the start-up short, and in double precision it drifts far less than one 16-bit step.
    struct Phasor {
        double re, im, stepRe, stepIm, amp;
    };
    std::vector<Phasor> partials;
    for (int h = 1; h <= kHarmonics; ++h) {
        double w = kTwoPi * f0 * h / kRate;
        partials.push_back(
            {std::cos(0.7 * h), std::sin(0.7 * h), std::cos(w), std::sin(w), 1.0 / std::pow(h, 1.2)});
    }
    // Uneven firing of the cylinders: a rumble at half the firing rate.
    double wr = kTwoPi * 0.5 * f0 / kRate;
    Phasor rumble{1, 0, std::cos(wr), std::sin(wr), 0.25};
    auto turn = [](Phasor& p) {
        double re = p.re * p.stepRe - p.im * p.stepIm;
        p.im = p.re * p.stepIm + p.im * p.stepRe;
        p.re = re;
    };
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double s = 0;
        for (auto& p : partials) {
            s += p.amp * p.im;
            turn(p);
        }
        s *= 1.0 + rumble.amp * rumble.im;
        turn(rumble);
        v[size_t(i)] = float(s);
    }
    return {name, toPcm(v, 0.5f), true};
}

SoundClip click() {
    const double length = 0.025;
    const int n = samplesFor(length);
    std::vector<float> v(static_cast<size_t>(n));
    uint32_t noise = 0x9E3779B9u;  // fixed seed: the click is the same on every start
    for (int i = 0; i < n; ++i) {
        double t = i / kRate;
        noise = noise * 1664525u + 1013904223u;
        double white = double(noise >> 8) / double(1u << 24) * 2.0 - 1.0;
        double s = std::sin(kTwoPi * 1800.0 * t) * std::exp(-t / 0.004) + 0.4 * white * std::exp(-t / 0.0015);
        v[size_t(i)] = float(s * fadeInOut(t, length, 0.0005, 0.003));
    }
    return {"click", toPcm(v, 0.7f), false};
}

}  // namespace synth

SoundBank::SoundBank() {
    clips_.push_back(synth::horn());
    clips_.push_back(synth::sensorBeep("sensor_beep_slow", 0.5f, 0.1f));
    clips_.push_back(synth::sensorBeep("sensor_beep_medium", 0.25f, 0.08f));
    clips_.push_back(synth::sensorBeep("sensor_beep_fast", 0.125f, 0.06f));
    SoundClip base = synth::engineHum("engine", 1.0f);
    for (int k = 0; k < kEnginePitches; ++k)
        clips_.push_back(k == 0 ? SoundClip{"engine_0", base.samples, true}
                                : synth::engineHum("engine_" + std::to_string(k), enginePitchOf(k)));
    clips_.push_back(std::move(base));
    clips_.push_back(synth::click());
}

const SoundBank& SoundBank::shared() {
    static const SoundBank bank;
    return bank;
}

const SoundClip* SoundBank::find(const std::string& name) const {
    for (auto& c : clips_)
        if (c.name == name) return &c;
    return nullptr;
}

float SoundBank::clipLength(const std::string& name) const {
    const SoundClip* c = find(name);
    return c ? c->length() : 0.0f;
}

std::string SoundBank::engineClipForPitch(float factor) {
    int k = int(std::lround((factor - 1.0f) / kEnginePitchStep));
    return "engine_" + std::to_string(std::clamp(k, 0, kEnginePitches - 1));
}

float clipLength(const std::string& name) { return SoundBank::shared().clipLength(name); }

}  // namespace engine
