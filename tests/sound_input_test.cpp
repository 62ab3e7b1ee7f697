// Synthesised sounds, the SDL_mixer backend (with and without a device), SDL events into Input, and
// the on-screen driving controls.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/sdl_audio.h"
#include "platform/audio/sound_synth.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/driving_controls.h"
#include "platform/input/input.h"
#include "platform/input/sdl_input.h"
#include "platform/vehicle/vehicle_controller.h"
#include "temp_path.h"

namespace {

using engine::AudioSource;
using engine::Key;
using engine::SoundBank;
using engine::SoundClip;
using engine::Vec2;

constexpr float kSixtieth = 1.0f / 60.0f;

// Finds the test data beside this source file: a path of "tests/sound_input_test.cpp" gives
// "tests/data/assets". It relies on __FILE__ containing a directory and on the sources still being
// there at run time.
std::string assetsDir() {
    std::string f = __FILE__;
    return f.substr(0, f.find_last_of('/')) + "/data/assets";
}

// Returned by pointer so that a test or fixture can choose when the engine goes, which matters for
// the backends built on it.
std::unique_ptr<engine::Engine> makeEngine() {
    engine::EngineConfig cfg;
    cfg.assetsDir = assetsDir();
    return std::make_unique<engine::Engine>(cfg);
}

// ---- sound analysis helpers ----

double rms(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
    // The default end of SIZE_MAX stands for the whole clip and is cut to its length here. An
    // empty range gives 0 further down instead of a division by zero.
    to = std::min(to, s.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * double(s[i]);
    // The result is a share of full scale: samples that all sit at 16384 or -16384 give 0.5.
    return to > from ? std::sqrt(sum / double(to - from)) / 32768.0 : 0.0;
}

int peak(const std::vector<int16_t>& s) {
    int p = 0;
    // Widened to int before abs, because the positive of -32768 does not fit 16 bits. The peak can
    // therefore be 32768.
    for (int16_t v : s) p = std::max(p, std::abs(int(v)));
    return p;
}

// Power of one frequency over the whole clip (Goertzel), normalised by the clip length.
double powerAt(const std::vector<int16_t>& s, double freq) {
    // The angle the wanted tone turns through from one sample to the next. The loop below is a
    // resonator tuned to it, so energy at that frequency builds up in s1 and s2 while other
    // frequencies mostly cancel.
    double w = 2.0 * M_PI * freq / SoundBank::kSampleRate;
    double c = 2.0 * std::cos(w), s1 = 0, s2 = 0;
    for (int16_t v : s) {
        double s0 = double(v) / 32768.0 + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double p = s1 * s1 + s2 * s2 - c * s1 * s2;
    // Dividing by the squared length makes clips of different lengths comparable: a steady sine of
    // amplitude 0.5 gives about 0.0625, a quarter of its square, however long it lasts.
    return p / double(s.size() * s.size());
}

// Counts changes of sign between neighbours from from up to, but not including, to. Zero counts as
// positive, so silence adds nothing and a step from -5 to 0 adds one. The caller must keep to
// within the clip.
int zeroCrossings(const std::vector<int16_t>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n;
}

// The wrap from the last sample to the first is no bigger a step than the clip takes anywhere else.
bool wrapsSmoothly(const std::vector<int16_t>& s) {
    // The largest jump inside the clip is the measure of what sounds normal for it; a bigger one
    // at the loop point would be heard as a click. The clip must not be empty, since its first and
    // last samples are read.
    int maxStep = 0;
    for (size_t i = 1; i < s.size(); ++i) maxStep = std::max(maxStep, std::abs(int(s[i]) - int(s[i - 1])));
    int wrap = std::abs(int(s.front()) - int(s.back()));
    // Allows a twentieth more than the largest inner step: with a maxStep of 1000 a wrap of 1050
    // passes and 1051 fails.
    return wrap <= maxStep + maxStep / 20;
}

// ---- synthesised clips ----

TEST(SoundSynth, ClipsHaveTheirLengths) {
    const SoundBank& bank = SoundBank::shared();
    EXPECT_NEAR(bank.clipLength("horn"), 1.2f, 1e-3f);
    EXPECT_NEAR(bank.clipLength("sensor_beep_slow"), 0.5f, 1e-3f);
    EXPECT_NEAR(bank.clipLength("sensor_beep_medium"), 0.25f, 1e-3f);
    EXPECT_NEAR(bank.clipLength("sensor_beep_fast"), 0.125f, 1e-3f);
    EXPECT_NEAR(bank.clipLength("engine"), 1.0f, 1e-3f);
    for (int k = 0; k < SoundBank::kEnginePitches; ++k)
        EXPECT_NEAR(bank.clipLength("engine_" + std::to_string(k)), 1.0f, 1e-3f) << k;
    EXPECT_GT(bank.clipLength("click"), 0.005f);
    EXPECT_LT(bank.clipLength("click"), 0.1f);
    // An unknown name has length 0 and is not an error.
    EXPECT_EQ(bank.clipLength("no_such_clip"), 0.0f);
    // The free function must agree with the bank.
    EXPECT_NEAR(engine::clipLength("horn"), 1.2f, 1e-3f);
}

TEST(SoundSynth, EveryClipIsAudibleAndUnclipped) {
    for (auto& clip : SoundBank::shared().clips()) {
        // Stops at an empty clip, because the measurements below say nothing about one.
        ASSERT_FALSE(clip.samples.empty()) << clip.name;
        EXPECT_GT(rms(clip.samples), 0.02) << clip.name;
        EXPECT_GT(peak(clip.samples), 32768 / 3) << clip.name;
        // A sample at the very top of the range would suggest that the synthesis was cut off
        // there. The peak must stay below it, yet reach a third of full scale.
        EXPECT_LT(peak(clip.samples), 32767) << clip.name;
    }
}

TEST(SoundSynth, HornSoundsBothTones) {
    SoundClip horn = engine::synth::horn();
    // The tones are judged against the power beside them, not by an absolute level, so a change of
    // loudness does not break the test. 395 Hz lies halfway between the two tones and 200 Hz well
    // below both.
    double low = powerAt(horn.samples, 350), high = powerAt(horn.samples, 440);
    double between = powerAt(horn.samples, 395), below = powerAt(horn.samples, 200);
    EXPECT_GT(low, 20 * between);
    EXPECT_GT(high, 20 * between);
    EXPECT_GT(low, 20 * below);
    // Starts and ends quietly: no click when it begins or is cut.
    EXPECT_LT(std::abs(int(horn.samples.front())), 200);
    // The end is allowed ten times as much as the start.
    EXPECT_LT(std::abs(int(horn.samples.back())), 2000);
}

TEST(SoundSynth, SensorBeepsAreTwoKilohertzAtThreeRates) {
    const SoundBank& bank = SoundBank::shared();
    float lastBeepShare = 0;
    // The order from slow to fast matters, because each beep's share of its clip is compared with
    // the one before. The starting share of 0 lets the first one pass.
    for (const char* name : {"sensor_beep_slow", "sensor_beep_medium", "sensor_beep_fast"}) {
        const SoundClip* c = bank.find(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->seamlessLoop) << name;
        const auto& s = c->samples;
        // The first 50 ms are beep: 2 kHz crosses zero 4000 times a second.
        size_t n50 = size_t(0.05 * SoundBank::kSampleRate);
        // 4000 crossings a second over 0.05 seconds make 200. The 6 to spare cover the edges of
        // the window and rounding.
        EXPECT_NEAR(zeroCrossings(s, 0, n50), 200, 6) << name;
        // The rest of the period is silence, which is what sets the rate.
        size_t lastSound = 0;
        // Ends up as the index of the last sample that is not zero, which is where the beep stops
        // and the silence starts.
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] != 0) lastSound = i;
        // The clips last 0.5, 0.25 and 0.125 seconds, so a beep of equal length fills more of
        // each: one of 0.06 seconds would give 0.12, 0.24 and 0.48.
        float beepShare = float(lastSound) / float(s.size());
        EXPECT_LT(beepShare, 0.6f) << name;
        EXPECT_GT(beepShare, lastBeepShare) << name << ": faster rates leave less silence";
        lastBeepShare = beepShare;
        EXPECT_TRUE(wrapsSmoothly(s)) << name;
    }
    EXPECT_LT(bank.clipLength("sensor_beep_fast"), bank.clipLength("sensor_beep_medium"));
    EXPECT_LT(bank.clipLength("sensor_beep_medium"), bank.clipLength("sensor_beep_slow"));
}

TEST(SoundSynth, EngineVariantsRiseInPitchAndLoopSeamlessly) {
    const SoundBank& bank = SoundBank::shared();
    // The plain name is the lowest variant under another name, so a source that never sets a pitch
    // plays the same samples as engine_0.
    EXPECT_EQ(bank.find("engine")->samples, bank.find("engine_0")->samples);
    for (int k = 0; k < SoundBank::kEnginePitches; ++k) {
        const SoundClip* c = bank.find("engine_" + std::to_string(k));
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->seamlessLoop);
        EXPECT_TRUE(wrapsSmoothly(c->samples)) << k;
        // The fundamental is 40 Hz times the variant's pitch.
        double f = 40.0 * SoundBank::enginePitchOf(k);
        // The variant's own fundamental is there; the next lower variant's is not.
        if (k > 0) {
            double fLower = 40.0 * SoundBank::enginePitchOf(k - 1);
            EXPECT_GT(powerAt(c->samples, f), 100 * powerAt(c->samples, fLower)) << k;
        }
        // Just 13 Hz away there must be at least a hundred times less power, so the tone is a
        // clear line and not spread over its surroundings.
        EXPECT_GT(powerAt(c->samples, f), 100 * powerAt(c->samples, f + 13)) << k;
    }
    EXPECT_EQ(SoundBank::engineClipForPitch(1.0f), "engine_0");
    // A pitch between two variants goes to a variant near it, as 1.6 goes to the one for 1.5.
    // Pitches outside the range go to the nearest end, so 9.0 and 0.2 still name clips that exist.
    EXPECT_EQ(SoundBank::engineClipForPitch(1.5f), "engine_2");
    EXPECT_EQ(SoundBank::engineClipForPitch(1.6f), "engine_2");
    EXPECT_EQ(SoundBank::engineClipForPitch(2.0f), "engine_4");
    EXPECT_EQ(SoundBank::engineClipForPitch(9.0f), "engine_4");
    EXPECT_EQ(SoundBank::engineClipForPitch(0.2f), "engine_0");
}

TEST(SoundSynth, SynthesisIsDeterministic) {
    // Two banks built separately must match sample for sample, which rules out random numbers
    // without a fixed seed and state carried from one build to the next.
    SoundBank a, b;
    // Checked first because the loop uses one index for both banks.
    ASSERT_EQ(a.clips().size(), b.clips().size());
    for (size_t i = 0; i < a.clips().size(); ++i) {
        EXPECT_EQ(a.clips()[i].name, b.clips()[i].name);
        EXPECT_EQ(a.clips()[i].samples, b.clips()[i].samples) << a.clips()[i].name;
    }
    EXPECT_EQ(engine::synth::click().samples, a.find("click")->samples);
}

// ---- the SDL_mixer backend ----

// Sets SDL_AUDIODRIVER for one test and puts back what was there.
class AudioDriverScope {
public:
    // SDL picks its driver from this variable when audio starts, so the scope must be opened
    // before the backend is made. The old value is copied into a string because setenv may make
    // the pointer from getenv invalid.
    explicit AudioDriverScope(const char* driver) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old, had_ = true;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~AudioDriverScope() {
        if (had_)
            setenv("SDL_AUDIODRIVER", old_.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::string old_;
    // Tells a variable that was not set from one that was set but empty: the first has to be
    // removed again, the second restored.
    bool had_ = false;
};

// Looks through the engine's whole log history, so a test that counts lines clears the history
// first, or lines from earlier tests would be counted too.
int countLines(const std::string& needle) {
    int n = 0;
    for (auto& line : engine::log::history())
        if (line.find(needle) != std::string::npos) ++n;
    return n;
}

// Plays a fixed scenario and writes down the state of the sources after every step.
std::vector<std::string> runScenario(engine::Engine& e) {
    // One source plays once for 1.2 seconds and the other loops a clip of 0.125 seconds, so that
    // both ways of running past a clip's end are covered.
    auto* obj = e.createObject("Bus");
    auto* horn = obj->addComponent<AudioSource>();
    horn->clip = "horn";
    auto* beep = obj->addComponent<AudioSource>();
    beep->clip = "sensor_beep_fast";
    beep->loop = true;
    std::vector<std::string> states;
    // Writes one line such as "play: horn playing 1.200, beep playing 0.125". As plain text, two
    // runs can be compared whole and a difference is readable in the failure message.
    auto note = [&](const char* step) {
        auto st = [](AudioSource* s) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s %.3f",
                          s->isPlaying()  ? "playing"
                          : s->isPaused() ? "paused"
                                          : "stopped",
                          s->clipLength());
            return std::string(buf);
        };
        states.push_back(std::string(step) + ": horn " + st(horn) + ", beep " + st(beep));
    };
    e.frame(kSixtieth);
    horn->play();
    beep->play();
    note("play");
    e.runFor(0.5f, kSixtieth);
    note("half a second");
    horn->pause();
    beep->pause();
    note("pause");
    // The pause lasts longer than the 0.7 seconds the horn has left. If paused time counted, the
    // horn would have ended by the unpause step.
    e.runFor(1.0f, kSixtieth);
    horn->unPause();
    beep->unPause();
    note("unpause");
    // The horn has now sounded for 0.5 + 0.9 = 1.4 seconds, past its 1.2, so it must have stopped
    // by itself while the looping beep goes on.
    e.runFor(0.9f, kSixtieth);
    note("past the horn's end");
    beep->stop();
    note("stop");
    return states;
}

TEST(SoundBackend, WithoutADeviceRunsSilentAndSaysSoOnce) {
    // SDL reads the driver's name when audio starts. If it is already running, the name set below
    // would have no effect and the test would check the wrong thing.
    if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "SDL audio already started by another test";
    // No driver has this name, so starting SDL audio fails on any machine, with or without a sound
    // card.
    AudioDriverScope driver("stopline_no_such_driver");
    engine::log::clearHistory();
    auto e = makeEngine();
    auto backend = engine::makeAudioBackend(*e);
    auto* sdl = dynamic_cast<engine::SdlAudioBackend*>(backend.get());
    ASSERT_NE(sdl, nullptr);
    EXPECT_FALSE(sdl->hasDevice());
    // Making the backend also registers it with the engine; the test does not add it itself.
    EXPECT_EQ(e->system<engine::AudioBackend>(), backend.get());
    EXPECT_EQ(countLines("no audio device; the game runs silent"), 1);

    std::vector<std::string> states = runScenario(*e);
    // Lengths come from the synthesised clips even without a device, so the horn ends by itself.
    EXPECT_EQ(states[0], "play: horn playing 1.200, beep playing 0.125");
    EXPECT_EQ(states[2], "pause: horn paused 1.200, beep paused 0.125");
    EXPECT_EQ(states[3], "unpause: horn playing 1.200, beep playing 0.125");
    EXPECT_EQ(states[4], "past the horn's end: horn stopped 1.200, beep playing 0.125");
    EXPECT_EQ(states[5], "stop: horn stopped 1.200, beep stopped 0.125");
    EXPECT_EQ(countLines("no audio device; the game runs silent"), 1) << "said again while playing";
    // Channel -1 means that the source holds no mixer channel.
    EXPECT_EQ(sdl->channelState(*e->findObjectOfType<AudioSource>()).channel, -1);
    // The backend goes before the check, so that what it leaves behind can be seen. Audio still
    // running here would also make the later device tests skip themselves.
    backend.reset();
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO)) << "the failed start left SDL audio running";
}

// ALSA has its own say on standard error when it finds no sound card; only the game's line may reach
// the player. Where a card is found there is nothing to say either way.
TEST(SoundBackend, AlsaPrintsNothingOfItsOwn) {
    if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "SDL audio already started by another test";
    // Opened just to learn whether the library is there, and closed again at once. Without it SDL
    // could not try ALSA, and the test would pass without showing anything.
    void* probe = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!probe) GTEST_SKIP() << "no ALSA library here";
    dlclose(probe);
    AudioDriverScope driver("alsa");
    engine::log::clearHistory();
    const std::string path = testing_support::uniqueTempPath("alsa_stderr", ".txt");
    // Flushed before descriptor 2 is redirected, so that older text does not end up in the file,
    // and again afterwards, so that new text does not miss it.
    std::fflush(stderr);
    // The redirect is made on the descriptor and not on the C++ stream, since a C library prints
    // past std::cerr. This duplicate is the way back.
    const int saved = dup(2);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Checked before dup2, so that a file that cannot be opened leaves standard error as it was.
    ASSERT_GE(file, 0);
    dup2(file, 2);
    // Descriptor 2 now keeps the file open, so the first descriptor is no longer needed.
    close(file);
    bool device = false;
    {
        // Engine and backend are both created and destroyed inside the redirect, so that messages
        // from closing the device are caught as well.
        auto e = makeEngine();
        auto backend = engine::makeAudioBackend(*e);
        device = static_cast<engine::SdlAudioBackend*>(backend.get())->hasDevice();
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::stringstream written;
    // An empty file is the good case. The stream then copies nothing and str() is empty, which
    // passes the check below.
    written << std::ifstream(path).rdbuf();
    std::remove(path.c_str());
    EXPECT_EQ(written.str().find("ALSA lib"), std::string::npos) << written.str();
    if (!device) {
        EXPECT_EQ(countLines("no audio device; the game runs silent"), 1);
    }
}

// Runs one scenario on a driver that cannot start and on SDL's dummy driver, then compares the
// notes. Game logic that waits for a sound to end must behave the same on a machine without a
// sound card.
TEST(SoundBackend, SourcesBehaveTheSameWithAndWithoutSound) {
    if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "SDL audio already started by another test";
    std::vector<std::string> silent, sounding;
    {
        // Each block destroys its backend, then its engine, and restores the variable last, so the
        // second run starts audio afresh with its own driver.
        AudioDriverScope driver("stopline_no_such_driver");
        auto e = makeEngine();
        auto backend = engine::makeAudioBackend(*e);
        silent = runScenario(*e);
    }
    {
        AudioDriverScope driver("dummy");
        auto e = makeEngine();
        auto backend = engine::makeAudioBackend(*e);
        if (!static_cast<engine::SdlAudioBackend*>(backend.get())->hasDevice())
            GTEST_SKIP() << "SDL has no dummy audio driver here";
        sounding = runScenario(*e);
    }
    EXPECT_EQ(silent, sounding);
}

// Gives each test an engine with a backend on SDL's dummy driver, which opens a device without
// needing sound hardware, so that the mixer's real channels can be inspected. Where this cannot be
// had, SetUp skips the test.
class SoundDevice : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "SDL audio already started by another test";
        // The driver has to be chosen before makeAudioBackend, which starts SDL audio.
        driver = std::make_unique<AudioDriverScope>("dummy");
        e = makeEngine();
        backend = engine::makeAudioBackend(*e);
        sdl = static_cast<engine::SdlAudioBackend*>(backend.get());
        if (!sdl->hasDevice()) GTEST_SKIP() << "SDL has no dummy audio driver here";
        obj = e->createObject("Bus");
        e->frame(kSixtieth);
    }
    // Also runs after a skip in SetUp, when some pointers are still null, which reset() allows.
    // The backend goes before the engine it was built on, and the variable is restored last.
    void TearDown() override {
        // The listener's volume is static, so a test that changes it would otherwise make the next
        // one quieter.
        engine::AudioListener::setVolume(1.0f);
        backend.reset();
        e.reset();
        driver.reset();
    }
    // Adds another source to the same object without starting it, so a test can still change its
    // fields before play().
    AudioSource* source(const std::string& clip, float volume = 1.0f, bool loop = false) {
        auto* s = obj->addComponent<AudioSource>();
        s->clip = clip;
        s->volume = volume;
        s->loop = loop;
        return s;
    }

    std::unique_ptr<AudioDriverScope> driver;
    std::unique_ptr<engine::Engine> e;
    std::unique_ptr<engine::AudioBackend> backend;
    // Points into backend and does not own it, so it is useless once TearDown has reset the
    // backend.
    engine::SdlAudioBackend* sdl = nullptr;
    engine::GameObject* obj = nullptr;
};

TEST_F(SoundDevice, EachPlayingSourceHasItsOwnChannel) {
    auto* horn = source("horn", 0.5f);
    auto* beep = source("sensor_beep_slow", 1.0f, true);
    horn->play();
    beep->play();
    auto h = sdl->channelState(*horn), b = sdl->channelState(*beep);
    ASSERT_GE(h.channel, 0);
    ASSERT_GE(b.channel, 0);
    EXPECT_NE(h.channel, b.channel);
    EXPECT_EQ(h.clip, "horn");
    EXPECT_TRUE(h.playing);
    EXPECT_FALSE(h.paused);
    // The mixer counts volume from 0 to 128, so a source at 0.5 gives 64 and one at 1.0 gives 128.
    EXPECT_EQ(h.volume, 64);
    EXPECT_EQ(b.volume, 128);

    beep->pause();
    EXPECT_TRUE(sdl->channelState(*beep).paused);
    EXPECT_FALSE(sdl->channelState(*horn).paused);
    beep->unPause();
    EXPECT_FALSE(sdl->channelState(*beep).paused);
    EXPECT_TRUE(sdl->channelState(*beep).playing);

    // Kept because the source reports -1 once it has stopped. The check on Mix_Playing then asks
    // the mixer itself whether the channel fell silent.
    int hornChannel = h.channel;
    horn->stop();
    EXPECT_EQ(sdl->channelState(*horn).channel, -1);
    EXPECT_FALSE(Mix_Playing(hornChannel));
    EXPECT_TRUE(sdl->channelState(*beep).playing);
}

// Three numbers meet here: the source's volume, the listener's and the mixer's 128. So 0.5 alone
// gives 64, 0.5 times 0.5 gives 32, and 1.0 times 0.5 gives 64 again.
TEST_F(SoundDevice, VolumeIsTheSourcesTimesTheListeners) {
    auto* beep = source("sensor_beep_medium", 0.5f, true);
    beep->play();
    EXPECT_EQ(sdl->channelState(*beep).volume, 64);
    engine::AudioListener::setVolume(0.5f);
    // A changed volume reaches a sound that is already playing in a frame, so the test runs one
    // after each change. The volume at play() needed none.
    e->frame(kSixtieth);
    EXPECT_EQ(sdl->channelState(*beep).volume, 32);
    beep->volume = 1.0f;
    e->frame(kSixtieth);
    EXPECT_EQ(sdl->channelState(*beep).volume, 64);
    engine::AudioListener::setVolume(0.0f);
    e->frame(kSixtieth);
    EXPECT_EQ(sdl->channelState(*beep).volume, 0);
}

TEST_F(SoundDevice, DisablingTheSourceFreesItsChannel) {
    auto* beep = source("sensor_beep_fast", 1.0f, true);
    beep->play();
    int ch = sdl->channelState(*beep).channel;
    ASSERT_GE(ch, 0);
    // No frame runs after this: switching off the object must stop the channel at once, or a
    // looping beep would sound on from an object that is no longer active.
    obj->setActive(false);
    EXPECT_FALSE(Mix_Playing(ch));
    EXPECT_EQ(sdl->channelState(*beep).channel, -1);
}

TEST_F(SoundDevice, ManySourcesGetChannelsBeyondTheFirstAllocation) {
    std::vector<AudioSource*> all;
    // SDL_mixer starts with 8 channels, so 40 sources force the backend to ask for more. Being
    // paused, each source holds on to its channel without having to play.
    for (int i = 0; i < 40; ++i) {
        all.push_back(source("sensor_beep_slow", 1.0f, true));
        all.back()->play();
        all.back()->pause();
    }
    std::vector<int> channels;
    for (auto* s : all) {
        auto st = sdl->channelState(*s);
        EXPECT_TRUE(st.paused);
        channels.push_back(st.channel);
    }
    // Sorting serves both checks: the first entry is the smallest, so one test for -1 covers the
    // list, and std::unique finds equal values only when they are neighbours.
    std::sort(channels.begin(), channels.end());
    EXPECT_GE(channels.front(), 0);
    EXPECT_EQ(std::unique(channels.begin(), channels.end()), channels.end()) << "two sources share a channel";
}

TEST_F(SoundDevice, EnginePitchPicksAVariant) {
    // Half volume and looping are set on purpose, because changing the pitch swaps the clip, and
    // the new one has to take over the source's settings.
    auto* hum = source("engine", 0.5f, true);
    hum->play();
    EXPECT_EQ(sdl->channelState(*hum).clip, "engine_0");
    sdl->setPitch(*hum, 2.0f);
    EXPECT_EQ(sdl->channelState(*hum).clip, "engine_4");
    EXPECT_TRUE(sdl->channelState(*hum).playing);
    EXPECT_EQ(sdl->channelState(*hum).volume, 64);
    EXPECT_FLOAT_EQ(sdl->pitch(*hum), 2.0f);
    // While paused it stays paused, and takes the new pitch on resuming.
    hum->pause();
    // A paused source must not start to sound because its pitch changed. The new variant shows in
    // the checks after unPause.
    sdl->setPitch(*hum, 1.5f);
    EXPECT_TRUE(sdl->channelState(*hum).paused);
    hum->unPause();
    EXPECT_EQ(sdl->channelState(*hum).clip, "engine_2");
    EXPECT_FALSE(sdl->channelState(*hum).paused);
    // Other clips keep theirs.
    auto* horn = source("horn");
    horn->play();
    // Only the engine sound has variants, so for the horn a pitch leaves the clip as it is.
    sdl->setPitch(*horn, 2.0f);
    EXPECT_EQ(sdl->channelState(*horn).clip, "horn");
}

TEST_F(SoundDevice, AnUnknownClipIsWarnedAboutOnceAndPlaysSilently) {
    engine::log::clearHistory();
    auto* s = source("no_such_sound");
    s->play();
    // Played twice, so that the count of one below shows the warning is not repeated at every
    // play.
    s->play();
    // To the game the source counts as playing although it has no channel, so a missing sound file
    // changes nothing but what is heard.
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(sdl->channelState(*s).channel, -1);
    EXPECT_EQ(countLines("no sound named 'no_such_sound'"), 1);
}

// ---- SDL events into Input ----

SDL_Event keyEvent(SDL_Scancode sc, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    return e;
}

// Coordinates and movement are in window pixels with Y downwards. which names the device: 0 for an
// ordinary mouse, SDL_TOUCH_MOUSEID for the copies that SDL makes from touches.
SDL_Event mouseMotion(int x, int y, int xrel, int yrel, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}

SDL_Event mouseButton(int x, int y, bool down, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// SDL gives finger positions and movements as shares of the window from 0 to 1, so the pixels
// expected in the tests are these values times the screen size.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, float dx = 0, float dy = 0) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.dx = dx;
    e.tfinger.dy = dy;
    return e;
}

// Sticks range from -32768 to 32767 and triggers from 0 to 32767. The value is narrowed to 16
// bits, so the caller must stay within that.
SDL_Event padAxis(SDL_GameControllerAxis axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 0;
    e.caxis.axis = Uint8(axis);
    e.caxis.value = Sint16(value);
    return e;
}

SDL_Event padButton(SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = 0;
    e.cbutton.button = Uint8(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// The game reads axes through the constants while scenes, scripts and tests name them as text: both
// must reach the same value, and a name that is no known axis is an axis of its own.
TEST(InputAxes, NamesAndConstantsShareOneValue) {
    namespace axes = engine::axes;
    // Takes each known axis in turn with a fresh Input, writes by name and reads by constant, then
    // the other way round.
    for (size_t i = 0; i < axes::kAll.size(); ++i) {
        const axes::Axis a = axes::kAll[i];
        SCOPED_TRACE(std::string(a.name));
        // The slot must equal the place in kAll; an entry inserted without renumbering the ones
        // after it fails here.
        EXPECT_EQ(a.slot, i);
        // Compares addresses: find has to return the entry in the table itself, not one that
        // merely looks equal.
        EXPECT_EQ(axes::find(a.name), &axes::kAll[i]);
        engine::Input in;
        EXPECT_EQ(in.getAxis(a), 0.0f);
        in.setAxis(std::string(a.name), 0.25f);  // as text, copied: the name is compared, not its address
        EXPECT_EQ(in.getAxis(a), 0.25f);
        in.setAxis(a, -0.5f);
        EXPECT_EQ(in.getAxis(std::string(a.name)), -0.5f);
        // Every other axis is untouched.
        for (const axes::Axis& b : axes::kAll) {
            if (b.slot != a.slot) {
                EXPECT_EQ(in.getAxis(b), 0.0f) << b.name;
            }
        }
    }
    engine::Input in;
    EXPECT_EQ(axes::find("vertical"), nullptr) << "names are exact";
    EXPECT_EQ(in.getAxis("Throttle"), 0.0f) << "an absent axis reads 0";
    // Two names outside the table are written with different values, to show that they share
    // neither with each other nor with a known axis. "vertical" in lower case is not "Vertical".
    in.setAxis("Throttle", 0.75f);
    in.setAxis("vertical", 0.5f);
    EXPECT_EQ(in.getAxis("Throttle"), 0.75f);
    EXPECT_EQ(in.getAxis("vertical"), 0.5f);
    for (const axes::Axis& b : axes::kAll) EXPECT_EQ(in.getAxis(b), 0.0f) << b.name;
    // Setting one of them back to 0 must not clear the other.
    in.setAxis("Throttle", 0.0f);
    EXPECT_EQ(in.getAxis("Throttle"), 0.0f);
    EXPECT_EQ(in.getAxis("vertical"), 0.5f);
}

// Feeds hand-made SDL events straight to the backend, with no window and no event queue. The
// effects can be read from Input at once, so a test runs a frame only where the end of a frame is
// what it checks.
class InputBackend : public ::testing::Test {
protected:
    void SetUp() override {
        e = makeEngine();
        // Without a window the size has to be told. It turns finger shares into pixels: 0.5 across
        // becomes 640.
        backend.setScreenSize(1280, 720);
    }
    engine::Input& in() { return engine::Input::of(*e); }
    void send(const SDL_Event& ev) { backend.handleEvent(*e, ev); }

    std::unique_ptr<engine::Engine> e;
    engine::SdlInputBackend backend;
};

TEST_F(InputBackend, KeysReachInput) {
    send(keyEvent(SDL_SCANCODE_W, true));
    EXPECT_TRUE(in().getKey(Key::W));
    EXPECT_TRUE(in().getKeyDown(Key::W));
    EXPECT_FLOAT_EQ(in().getAxis("Vertical"), 1.0f);
    send(keyEvent(SDL_SCANCODE_W, false));
    EXPECT_FALSE(in().getKey(Key::W));
    EXPECT_TRUE(in().getKeyUp(Key::W));
    EXPECT_FLOAT_EQ(in().getAxis("Vertical"), 0.0f);

    // Left alone gives -1, with D as well 0, and after Left is lifted +1. The axis is thus worked
    // out from the keys still held and not from the last event.
    send(keyEvent(SDL_SCANCODE_LEFT, true));
    EXPECT_FLOAT_EQ(in().getAxis("Horizontal"), -1.0f);
    send(keyEvent(SDL_SCANCODE_D, true));
    EXPECT_FLOAT_EQ(in().getAxis("Horizontal"), 0.0f) << "left and right together cancel";
    send(keyEvent(SDL_SCANCODE_LEFT, false));
    EXPECT_FLOAT_EQ(in().getAxis("Horizontal"), 1.0f);
    send(keyEvent(SDL_SCANCODE_DOWN, true));
    EXPECT_FLOAT_EQ(in().getAxis("Vertical"), -1.0f);

    struct Pair {
        SDL_Scancode sc;
        Key key;
    };
    // Several physical keys may stand for one Key, as the two Enter keys do. Each is released
    // before the next is pressed, so every entry shows both its press and its release. Axes are
    // not checked here, since D and Down are still held.
    for (Pair p :
         {Pair{SDL_SCANCODE_SPACE, Key::Space}, Pair{SDL_SCANCODE_H, Key::H},
          Pair{SDL_SCANCODE_ESCAPE, Key::Escape}, Pair{SDL_SCANCODE_RETURN, Key::Return},
          Pair{SDL_SCANCODE_KP_ENTER, Key::Return}, Pair{SDL_SCANCODE_F11, Key::F11},
          Pair{SDL_SCANCODE_AC_BACK, Key::Escape}, Pair{SDL_SCANCODE_UP, Key::Up},
          Pair{SDL_SCANCODE_S, Key::S}, Pair{SDL_SCANCODE_A, Key::A}, Pair{SDL_SCANCODE_M, Key::M}}) {
        send(keyEvent(p.sc, true));
        EXPECT_TRUE(in().getKey(p.key)) << SDL_GetScancodeName(p.sc);
        send(keyEvent(p.sc, false));
        EXPECT_FALSE(in().getKey(p.key)) << SDL_GetScancodeName(p.sc);
    }
}

TEST_F(InputBackend, KeyRepeatsAndUnknownKeysChangeNothing) {
    send(keyEvent(SDL_SCANCODE_SPACE, true));
    // Ends the frame of the real press, so a getKeyDown after this could come only from the
    // repeat.
    e->frame(kSixtieth);
    send(keyEvent(SDL_SCANCODE_SPACE, true, true));
    EXPECT_FALSE(in().getKeyDown(Key::Space)) << "a repeat is not a new press";
    EXPECT_TRUE(in().getKey(Key::Space));
    // A key the game has no name for must not appear as some other key, so the loop goes through
    // every Key and expects Space alone.
    send(keyEvent(SDL_SCANCODE_Z, true));
    for (int k = 0; k < int(Key::Count); ++k) EXPECT_EQ(in().getKey(Key(k)), Key(k) == Key::Space) << k;
}

TEST_F(InputBackend, LosingFocusReleasesHeldKeys) {
    send(keyEvent(SDL_SCANCODE_UP, true));
    send(mouseButton(10, 10, true));
    // Once the window has lost focus, SDL may not report that a key was lifted. Without this
    // release the bus would go on driving.
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    send(lost);
    EXPECT_FALSE(in().getKey(Key::Up));
    EXPECT_FLOAT_EQ(in().getAxis("Vertical"), 0.0f);
    EXPECT_FALSE(in().pointerHeld());
}

TEST_F(InputBackend, MouseMovesThePointerAndTheMouseAxes) {
    send(mouseMotion(640, 360, 10, -5));
    EXPECT_EQ(in().pointerPosition(), Vec2(640, 360));
    // 10 pixels in a frame read as 1; Y counts upwards.
    EXPECT_FLOAT_EQ(in().getAxis("Mouse X"), 1.0f);
    // SDL counts Y downwards, so -5 pixels is a move up and reads as +0.5.
    EXPECT_FLOAT_EQ(in().getAxis("Mouse Y"), 0.5f);
    send(mouseMotion(645, 360, 5, 0));
    EXPECT_FLOAT_EQ(in().getAxis("Mouse X"), 1.5f) << "moves within a frame add up";
    // Clears the mouse axes at the start of a frame. They hold movement, not a position, and would
    // otherwise go on turning the view after the mouse has stopped.
    backend.beginFrame(*e);
    EXPECT_FLOAT_EQ(in().getAxis("Mouse X"), 0.0f);
    EXPECT_FLOAT_EQ(in().getAxis("Mouse Y"), 0.0f);
    send(mouseMotion(640, 360, -3, 0));
    EXPECT_FLOAT_EQ(in().getAxis("Mouse X"), -0.3f) << "the last frame's movement is gone";
}

TEST_F(InputBackend, MouseButtonsPressThePointer) {
    send(mouseButton(100, 200, true));
    EXPECT_TRUE(in().pointerHeld());
    EXPECT_TRUE(in().pointerPressed());
    EXPECT_EQ(in().pointerPosition(), Vec2(100, 200));
    EXPECT_EQ(in().pointerPressPosition(), Vec2(100, 200));
    // Pressed and released in the same frame: held is already false, but the release edge is there
    // to be read, so a quick click is not lost.
    send(mouseButton(120, 210, false));
    EXPECT_FALSE(in().pointerHeld());
    EXPECT_TRUE(in().pointerReleased());
    EXPECT_EQ(in().pointerPosition(), Vec2(120, 210));

    send(mouseButton(5, 5, true, SDL_BUTTON_RIGHT));
    EXPECT_FALSE(in().pointerHeld()) << "only the left button is the pointer";
    // SDL's mouse copies of touches are left to the touch events.
    send(mouseButton(300, 300, true, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    send(mouseMotion(300, 300, 50, 0, SDL_TOUCH_MOUSEID));
    EXPECT_FALSE(in().pointerHeld());
    // Still the place of the last left release: neither the right button at (5,5) nor the copies
    // of touches have moved the pointer.
    EXPECT_EQ(in().pointerPosition(), Vec2(120, 210));
    EXPECT_FLOAT_EQ(in().getAxis("Mouse X"), 0.0f);
}

TEST_F(InputBackend, TheWheelTurnsTowardsTheUserScrollDownWhicheverWayItIsFlipped) {
    // SDL's y is positive when the wheel turns away from the user, and the sign is reversed when
    // the direction says flipped. Input counts scrolling down as positive, so an ordinary -1 and a
    // flipped +1 both read 1.
    auto wheel = [](int y, float preciseY, bool flipped, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.which = which;
        e.wheel.y = y;
        e.wheel.preciseY = preciseY;
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        return e;
    };
    struct Case {
        SDL_Event event;
        float notches;
    };
    // A small turn of a fine wheel arrives as preciseY -0.25 with y 0 and must not be lost. The
    // other way round, y -3 with preciseY 0 falls back to the whole notches. A wheel event copied
    // from a touch counts as nothing.
    for (const Case& c :
         {Case{wheel(-1, -1.0f, false), 1.0f}, Case{wheel(2, 2.0f, false), -2.0f},
          Case{wheel(1, 1.0f, true), 1.0f}, Case{wheel(0, -0.25f, false), 0.25f},
          Case{wheel(-3, 0.0f, false), 3.0f}, Case{wheel(-1, -1.0f, false, SDL_TOUCH_MOUSEID), 0.0f}}) {
        // Puts the pointer in place first, because each turn is stored with the position it was
        // made at.
        send(mouseMotion(300, 200, 0, 0));
        send(c.event);
        EXPECT_FLOAT_EQ(in().scrollWheel(), c.notches) << c.event.wheel.y << " " << c.event.wheel.preciseY;
        auto turns = in().takeScrollWheelTurns();
        // A turn of 0 leaves no entry in the list, so the position is looked at only when there is
        // one.
        ASSERT_EQ(turns.size(), c.notches != 0 ? 1u : 0u);
        if (!turns.empty()) {
            EXPECT_EQ(turns[0].position, Vec2(300, 200));
        }
        e->frame(kSixtieth);
        EXPECT_FLOAT_EQ(in().scrollWheel(), 0.0f) << "cleared at the frame end";
    }
}

TEST_F(InputBackend, HighDensityScreensScaleThePointer) {
    // The picture has 2560 by 1440 pixels in a window of 1280 by 720 units, so mouse positions are
    // doubled: (640, 180) becomes (1280, 360). Finger shares are multiplied by the picture size
    // directly.
    backend.setScreenSize(2560, 1440, 1280, 720);
    send(mouseMotion(640, 180, 10, 0));
    EXPECT_EQ(in().pointerPosition(), Vec2(1280, 360));
    // The axes count window pixels, the same feel on either screen.
    EXPECT_FLOAT_EQ(in().getAxis("Mouse X"), 1.0f);
    send(finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
    EXPECT_EQ(in().pointerPosition(), Vec2(1280, 720));
}

TEST_F(InputBackend, WithoutASensorTiltFollowsTheMouseAcrossTheWindow) {
    // With a sensor the tilt would come from there, and the values below would not apply.
    ASSERT_FALSE(backend.hasAccelerometer());
    send(mouseMotion(0, 100, 0, 0));
    EXPECT_FLOAT_EQ(in().getAxis("Tilt"), -1.0f);
    send(mouseMotion(1280, 100, 0, 0));
    EXPECT_FLOAT_EQ(in().getAxis("Tilt"), 1.0f);
    send(mouseMotion(640, 100, 0, 0));
    EXPECT_FLOAT_EQ(in().getAxis("Tilt"), 0.0f);
    // The window's width is spread over -1 to 1: 960 of 1280 is 0.75, and 0.75 * 2 - 1 = 0.5. The
    // events carry no movement, so the position alone sets the tilt.
    send(mouseMotion(960, 100, 0, 0));
    EXPECT_FLOAT_EQ(in().getAxis("Tilt"), 0.5f);
}

TEST_F(InputBackend, TouchesReachThePointerAndTheTouchList) {
    send(finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
    EXPECT_EQ(in().pointerPosition(), Vec2(640, 180));
    EXPECT_TRUE(in().pointerHeld());
    EXPECT_TRUE(in().pointerPressed());
    ASSERT_EQ(in().touches().size(), 1u);
    EXPECT_EQ(in().touches()[0].id, 7);
    EXPECT_EQ(in().touches()[0].phase, engine::TouchPhase::Began);

    // A second finger is listed but does not move the pointer.
    send(finger(SDL_FINGERDOWN, 9, 0.9f, 0.9f));
    send(finger(SDL_FINGERMOTION, 9, 0.8f, 0.9f, -0.1f, 0));
    ASSERT_EQ(in().touches().size(), 2u);
    // 0.8 * 1280 = 1024, while the start position stays at 0.9 * 1280 = 1152. Controls can thus
    // tell where a finger is from where it went down.
    EXPECT_EQ(in().findTouch(9)->position, Vec2(1024, 648));
    EXPECT_EQ(in().findTouch(9)->startPosition, Vec2(1152, 648));
    EXPECT_EQ(in().pointerPosition(), Vec2(640, 180));
    EXPECT_FLOAT_EQ(in().getAxis("Mouse X"), 0.0f);

    e->frame(kSixtieth);
    EXPECT_EQ(in().findTouch(7)->phase, engine::TouchPhase::Stationary);
    // A move of 8 pixels written as shares of the window: the pointer goes from 640 to 648, and at
    // 10 pixels to the unit the mouse axis reads 0.8.
    send(finger(SDL_FINGERMOTION, 7, 0.5f + 8.0f / 1280.0f, 0.25f, 8.0f / 1280.0f, 0));
    EXPECT_EQ(in().findTouch(7)->phase, engine::TouchPhase::Moved);
    EXPECT_NEAR(in().pointerPosition().x, 648.0f, 1e-3f);
    EXPECT_NEAR(in().getAxis("Mouse X"), 0.8f, 1e-4f) << "the first finger's drag moves the mouse axes too";

    send(finger(SDL_FINGERUP, 7, 0.5f, 0.3f));
    EXPECT_FALSE(in().pointerHeld());
    EXPECT_TRUE(in().pointerReleased());
    EXPECT_EQ(in().findTouch(7)->phase, engine::TouchPhase::Ended);
    // A lifted finger stays in the list as Ended until the frame is over, so that code which reads
    // touches once a frame can see it.
    e->frame(kSixtieth);
    EXPECT_EQ(in().findTouch(7), nullptr);
    ASSERT_EQ(in().touches().size(), 1u);
    EXPECT_EQ(in().touches()[0].phase, engine::TouchPhase::Stationary);

    // The remaining finger does not take over the pointer: that would be a press nobody made.
    send(finger(SDL_FINGERMOTION, 9, 0.7f, 0.9f, -0.1f, 0));
    EXPECT_FALSE(in().pointerHeld());
    // A new finger takes the pointer although finger 9 is still down: what counts is that no
    // finger holds the pointer at that moment.
    send(finger(SDL_FINGERDOWN, 11, 0.1f, 0.1f));
    EXPECT_TRUE(in().pointerHeld());
    EXPECT_EQ(in().pointerPosition(), Vec2(128, 72));
}

TEST_F(InputBackend, GamepadStickTriggersAndButtons) {
    send(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
    EXPECT_FLOAT_EQ(in().getAxis("Horizontal"), 1.0f);
    send(padAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768));
    EXPECT_FLOAT_EQ(in().getAxis("Horizontal"), -1.0f);
    send(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 3000));
    EXPECT_FLOAT_EQ(in().getAxis("Horizontal"), 0.0f) << "inside the dead zone";
    send(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 16384));
    // About half of the stick's way gives 0.375 and not 0.5, because the range outside the dead
    // zone is stretched back to 0 to 1. The number fits a dead zone of 0.2: (0.5 - 0.2) / 0.8 =
    // 0.375. This way the value does not jump at the edge.
    EXPECT_NEAR(in().getAxis("Horizontal"), 0.375f, 0.01f);
    send(padAxis(SDL_CONTROLLER_AXIS_LEFTY, 32767));
    EXPECT_NEAR(in().getAxis("Horizontal"), 0.375f, 0.01f) << "the stick's Y steers nothing";

    // The triggers share one axis, right minus left: right alone gives 1, both cancel to 0, left
    // alone gives -1.
    send(padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
    EXPECT_FLOAT_EQ(in().getAxis("Vertical"), 1.0f);
    send(padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767));
    EXPECT_FLOAT_EQ(in().getAxis("Vertical"), 0.0f);
    send(padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0));
    EXPECT_FLOAT_EQ(in().getAxis("Vertical"), -1.0f);

    // Keys win over the stick while held.
    send(keyEvent(SDL_SCANCODE_A, true));
    EXPECT_FLOAT_EQ(in().getAxis("Horizontal"), -1.0f);
    send(keyEvent(SDL_SCANCODE_A, false));
    // No new stick event was sent, so the backend has to remember the stick's last value and go
    // back to it when the key is lifted.
    EXPECT_NEAR(in().getAxis("Horizontal"), 0.375f, 0.01f);

    // The pad's A and the space bar both stand for Key::Space. The key stays down until the last
    // of the two is lifted, so letting go of one must not release the other.
    send(padButton(SDL_CONTROLLER_BUTTON_A, true));
    EXPECT_TRUE(in().getKey(Key::Space));
    send(keyEvent(SDL_SCANCODE_SPACE, true));
    send(padButton(SDL_CONTROLLER_BUTTON_A, false));
    EXPECT_TRUE(in().getKey(Key::Space)) << "the keyboard still holds it";
    send(keyEvent(SDL_SCANCODE_SPACE, false));
    EXPECT_FALSE(in().getKey(Key::Space));

    send(padButton(SDL_CONTROLLER_BUTTON_START, true));
    EXPECT_TRUE(in().getKeyDown(Key::Escape));
    send(padButton(SDL_CONTROLLER_BUTTON_START, false));
    EXPECT_FALSE(in().getKey(Key::Escape));
}

TEST_F(InputBackend, TiltFromTheAccelerometer) {
    const float g = SDL_STANDARD_GRAVITY;
    // Takes the two accelerations in the plane of the screen and leaves the third at 0; the flat
    // case further down passes gravity there instead.
    auto tilt = [](float x, float y, SDL_DisplayOrientation o) {
        return engine::SdlInputBackend::tiltFromAcceleration(x, y, 0, int(o));
    };
    auto rad = [](float deg) { return deg * float(M_PI) / 180.0f; };
    // Held upright in landscape: level. Turned 15 degrees clockwise: half way to full tilt.
    EXPECT_NEAR(tilt(g, 0, SDL_ORIENTATION_LANDSCAPE), 0.0f, 1e-5f);
    // Gravity turned by 15 degrees splits into a cosine and a sine part, whose ratio gives the
    // angle back. 15 degrees reads 0.5, so 30 is full tilt, and 60 is cut to 1.
    EXPECT_NEAR(tilt(g * std::cos(rad(15)), g * std::sin(rad(15)), SDL_ORIENTATION_LANDSCAPE), 0.5f, 1e-4f);
    EXPECT_NEAR(tilt(g * std::cos(rad(15)), -g * std::sin(rad(15)), SDL_ORIENTATION_LANDSCAPE), -0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(tilt(g * std::cos(rad(60)), g * std::sin(rad(60)), SDL_ORIENTATION_LANDSCAPE), 1.0f);
    // The other way round in the hand, the same turn reads the same.
    EXPECT_NEAR(tilt(-g * std::cos(rad(15)), -g * std::sin(rad(15)), SDL_ORIENTATION_LANDSCAPE_FLIPPED), 0.5f,
                1e-4f);
    // In portrait, gravity lies along the device's other axis, so the cosine part is now in y and
    // the sine part, negated, in x.
    EXPECT_NEAR(tilt(-g * std::sin(rad(15)), g * std::cos(rad(15)), SDL_ORIENTATION_PORTRAIT), 0.5f, 1e-4f);
    // Lying flat on a table: no tilt at all.
    EXPECT_FLOAT_EQ(engine::SdlInputBackend::tiltFromAcceleration(0.1f, 0.2f, g, SDL_ORIENTATION_LANDSCAPE),
                    0.0f);
}

TEST_F(InputBackend, ASensorEventFromNoOpenAccelerometerIsIgnored) {
    // Set by hand, so that a reading wrongly taken from the event would replace it and be noticed.
    in().setAxis("Tilt", 0.25f);
    SDL_Event ev{};
    ev.type = SDL_SENSORUPDATE;
    ev.sensor.which = 0;
    ev.sensor.data[0] = 0;
    ev.sensor.data[1] = SDL_STANDARD_GRAVITY;
    send(ev);
    EXPECT_FLOAT_EQ(in().getAxis("Tilt"), 0.25f);
}

TEST_F(InputBackend, ResizingWithoutAWindowTakesTheEventsSize) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // SDL carries the new width and height in these two fields. The finger at the middle then
    // lands on (400, 300), which shows that 1280 by 720 has been replaced.
    ev.window.data1 = 800;
    ev.window.data2 = 600;
    send(ev);
    send(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    EXPECT_EQ(in().pointerPosition(), Vec2(400, 300));
}

TEST(InputBackendTouchList, EndedTouchesLastOneFrameAndReusedIdsStartOver) {
    // Works on Input directly, without the backend, because the life of a touch is kept there.
    engine::Input in;
    in.touchDown(1, {10, 10});
    in.touchMove(1, {20, 10});
    EXPECT_EQ(in.findTouch(1)->phase, engine::TouchPhase::Began) << "still new in the frame it went down";
    EXPECT_EQ(in.findTouch(1)->position, Vec2(20, 10));
    in.touchUp(1, {25, 10});
    in.touchMove(1, {90, 90});
    EXPECT_EQ(in.findTouch(1)->position, Vec2(25, 10)) << "an ended touch does not move";
    // The same id going down again before the frame ends is a new touch, listed once.
    in.touchDown(1, {50, 50});
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].startPosition, Vec2(50, 50));
    EXPECT_EQ(in.touches()[0].phase, engine::TouchPhase::Began);
    // At the end of a frame Began becomes Stationary and an ended touch is dropped. A touch that
    // goes down and up within one frame is therefore listed until the frame is over.
    in.endFrame();
    EXPECT_EQ(in.findTouch(1)->phase, engine::TouchPhase::Stationary);
    in.touchUp(1, {50, 50});
    in.endFrame();
    EXPECT_TRUE(in.touches().empty());
    EXPECT_EQ(in.findTouch(1), nullptr);
}

// ---- on-screen controls ----

class Controls : public ::testing::Test {
protected:
    // The steering mode is static and would carry over into other tests, so it is saved here and
    // put back in TearDown.
    void SetUp() override {
        savedMode = engine::MobileInput::mode();
        e = makeEngine();
        backend.setScreenSize(1280, 720);
        controls = std::make_unique<engine::DrivingControls>(*e, Vec2{1280, 720});
        // The engine is given a plain pointer, while the fixture owns the controls. TearDown
        // therefore destroys them while the engine still exists.
        e->addSystem(controls.get());
    }
    void TearDown() override {
        controls.reset();
        e.reset();
        engine::MobileInput::setMode(savedMode);
    }
    // The controls follow the mode in a frame, so one is run before a test looks at the pads or
    // the wheel.
    void useMode(int mode) {
        engine::MobileInput::setMode(mode);
        e->frame(kSixtieth);
    }
    engine::Input& in() { return engine::Input::of(*e); }
    void send(const SDL_Event& ev) { backend.handleEvent(*e, ev); }
    float axis(const char* name) { return in().getAxis(name); }
    // Returns a reference into the list held by the controls. A test that wants the position to
    // outlast a change of mode takes a copy. An unknown name is recorded as a failure, and the
    // test goes on with an empty pad.
    const engine::DrivingControls::PadArea& pad(const std::string& name) {
        for (auto& p : controls->pads())
            if (p.name == name) return p;
        ADD_FAILURE() << "no pad " << name;
        // Static because a reference to it is returned.
        static engine::DrivingControls::PadArea none{};
        return none;
    }
    // Touch coordinates (0..1) of a pad's centre.
    static float cx(const engine::DrivingControls::PadArea& p) { return p.x + p.w / 2; }
    static float cy(const engine::DrivingControls::PadArea& p) { return p.y + p.h / 2; }
    // Touch coordinates of a point on the wheel at a clockwise angle from its top, at a share of its radius.
    Vec2 onWheel(float degrees, float share = 0.8f) {
        // The wheel's radius is a share of the screen's height, so it is turned into pixels before
        // the angle is applied; working in shares would squash the circle by 1280 to 720. Y grows
        // downwards, hence the minus: 0 degrees is above the centre and 90 to its right.
        auto w = controls->wheel();
        float r = w.radius * 720.0f * share;
        float a = degrees * float(M_PI) / 180.0f;
        return {(w.cx * 1280.0f + r * std::sin(a)) / 1280.0f, (w.cy * 720.0f - r * std::cos(a)) / 720.0f};
    }

    int savedMode = 0;
    std::unique_ptr<engine::Engine> e;
    engine::SdlInputBackend backend;
    std::unique_ptr<engine::DrivingControls> controls;
};

TEST_F(Controls, ButtonModeHasFourPadsAndTheGasPedalIsHeldWhileTouched) {
    useMode(0);
    ASSERT_EQ(controls->pads().size(), 4u);
    EXPECT_FALSE(controls->wheelShown());
    const auto& gas = pad("PedalGas");
    EXPECT_GT(gas.x, 0.5f) << "pedals at the right";
    EXPECT_GT(gas.y, 0.5f) << "at the bottom";
    EXPECT_LT(pad("SteerLeft").x, 0.5f);
    EXPECT_LT(pad("SteerLeft").x, pad("SteerRight").x);

    send(finger(SDL_FINGERDOWN, 1, cx(gas), cy(gas)));
    e->frame(kSixtieth);
    EXPECT_FLOAT_EQ(axis("PedalGas"), 1.0f);
    // Looked up again after the frame to read the present state, not what it was when the finger
    // came down.
    EXPECT_TRUE(pad("PedalGas").held);
    EXPECT_FLOAT_EQ(axis("PedalBrake"), 0.0f);
    EXPECT_FLOAT_EQ(axis("SteerLeft"), 0.0f);
    EXPECT_FLOAT_EQ(axis("SteerRight"), 0.0f);
    // No event arrives before this frame, so the axis has to follow from the finger still being
    // there.
    e->frame(kSixtieth);
    EXPECT_FLOAT_EQ(axis("PedalGas"), 1.0f) << "held, not only pressed";

    send(finger(SDL_FINGERUP, 1, cx(gas), cy(gas)));
    e->frame(kSixtieth);
    EXPECT_FLOAT_EQ(axis("PedalGas"), 0.0f);
    EXPECT_FALSE(pad("PedalGas").held);
}

TEST_F(Controls, TwoFingersHoldTwoPads) {
    useMode(0);
    // The pads are told apart from the fingers by position alone, so each finger needs its own id
    // and both can hold a pad in the same frame.
    auto left = pad("SteerLeft"), brake = pad("PedalBrake");
    send(finger(SDL_FINGERDOWN, 1, cx(left), cy(left)));
    send(finger(SDL_FINGERDOWN, 2, cx(brake), cy(brake)));
    e->frame(kSixtieth);
    EXPECT_FLOAT_EQ(axis("SteerLeft"), 1.0f);
    EXPECT_FLOAT_EQ(axis("PedalBrake"), 1.0f);
    EXPECT_FLOAT_EQ(axis("SteerRight"), 0.0f);
    // The steering finger slides over to the right pad.
    auto right = pad("SteerRight");
    // A pad follows where the finger is now and not where it went down, so sliding across releases
    // one side and presses the other without lifting.
    send(finger(SDL_FINGERMOTION, 1, cx(right), cy(right)));
    e->frame(kSixtieth);
    EXPECT_FLOAT_EQ(axis("SteerLeft"), 0.0f);
    EXPECT_FLOAT_EQ(axis("SteerRight"), 1.0f);
    send(finger(SDL_FINGERUP, 2, cx(brake), cy(brake)));
    e->frame(kSixtieth);
    EXPECT_FLOAT_EQ(axis("PedalBrake"), 0.0f);
    EXPECT_FLOAT_EQ(axis("SteerRight"), 1.0f);
}

TEST_F(Controls, TheMousePressesPadsOnADesktop) {
    useMode(0);
    auto brake = pad("PedalBrake");
    // The pointer is set in pixels while pads are given in shares of the screen, hence the
    // factors. No touch is listed here, so the pads must take the pointer as well.
    in().setPointer({cx(brake) * 1280, cy(brake) * 720});
    in().setPointerButton(true);
    e->frame(kSixtieth);
    EXPECT_FLOAT_EQ(axis("PedalBrake"), 1.0f);
    in().setPointerButton(false);
    e->frame(kSixtieth);
    EXPECT_FLOAT_EQ(axis("PedalBrake"), 0.0f);
}

TEST_F(Controls, ATouchOutsideThePadsLeavesTheAxesAtZeroAndThePointerToTheInterface) {
    // One mode with four pads and one with the wheel, so that both layouts are tried with a finger
    // at (640, 144), where neither has a control.
    for (int mode : {0, 2}) {
        useMode(mode);
        send(finger(SDL_FINGERDOWN, 5, 0.5f, 0.2f));
        e->frame(kSixtieth);
        for (const char* a : {"PedalGas", "PedalBrake", "SteerLeft", "SteerRight", "SteeringWheel"})
            EXPECT_FLOAT_EQ(axis(a), 0.0f) << a << " in mode " << mode;
        for (auto& p : controls->pads()) EXPECT_FALSE(p.held) << p.name;
        EXPECT_FALSE(controls->wheelHeld());
        EXPECT_TRUE(in().pointerHeld()) << "the press is still there for the buttons";
        EXPECT_EQ(in().pointerPosition(), Vec2(640, 144));
        // Lifted before the next round, so the second mode does not start with a finger already
        // down.
        send(finger(SDL_FINGERUP, 5, 0.5f, 0.2f));
        e->frame(kSixtieth);
    }
}

TEST_F(Controls, TiltModeHasOnlyThePedalsAndLeavesTiltAlone) {
    useMode(1);
    ASSERT_EQ(controls->pads().size(), 2u);
    EXPECT_FALSE(controls->wheelShown());
    // The tilt comes from the sensor or the mouse. If the controls cleared it along with their own
    // axes, the bus could not be steered in this mode.
    in().setAxis("Tilt", 0.3f);
    auto gas = pad("PedalGas");
    send(finger(SDL_FINGERDOWN, 1, cx(gas), cy(gas)));
    e->frame(kSixtieth);
    EXPECT_FLOAT_EQ(axis("PedalGas"), 1.0f);
    EXPECT_FLOAT_EQ(axis("Tilt"), 0.3f);
}

TEST_F(Controls, DraggingTheWheelRightSteersRight) {
    useMode(2);
    ASSERT_TRUE(controls->wheelShown());
    ASSERT_EQ(controls->pads().size(), 2u);
    Vec2 top = onWheel(0), right = onWheel(90);
    send(finger(SDL_FINGERDOWN, 1, top.x, top.y));
    e->frame(kSixtieth);
    EXPECT_TRUE(controls->wheelHeld());
    // Taking hold does not turn the wheel: the angle counts from where the finger gripped it.
    EXPECT_NEAR(axis("SteeringWheel"), 0.0f, 1e-4f);
    send(finger(SDL_FINGERMOTION, 1, right.x, right.y));
    e->frame(kSixtieth);
    EXPECT_GT(axis("SteeringWheel"), 0.0f);
    EXPECT_NEAR(controls->wheelAngle(), 90.0f, 0.5f);
    // Full lock is 135 degrees, so a quarter turn gives 90 / 135, about 0.67.
    EXPECT_NEAR(axis("SteeringWheel"), 90.0f / 135.0f, 0.01f);
    // Round past the bottom: the turn adds up to full lock and stops there.
    for (float a : {150.0f, 200.0f, 260.0f}) {
        Vec2 p = onWheel(a);
        send(finger(SDL_FINGERMOTION, 1, p.x, p.y));
        e->frame(kSixtieth);
    }
    EXPECT_FLOAT_EQ(axis("SteeringWheel"), 1.0f);
    EXPECT_FLOAT_EQ(controls->wheelAngle(), 135.0f);
    // Let go: straight back to the middle.
    send(finger(SDL_FINGERUP, 1, 0.5f, 0.5f));
    e->frame(kSixtieth);
    EXPECT_FALSE(controls->wheelHeld());
    EXPECT_FLOAT_EQ(axis("SteeringWheel"), 0.0f);
    EXPECT_FLOAT_EQ(controls->wheelAngle(), 0.0f);
}

TEST_F(Controls, DraggingTheWheelLeftSteersLeft) {
    useMode(2);
    // From 30 to -60 degrees is a turn of -90. An angle read from the top of the wheel instead of
    // from the grip would give -60.
    Vec2 start = onWheel(30), end = onWheel(-60);
    send(finger(SDL_FINGERDOWN, 4, start.x, start.y));
    e->frame(kSixtieth);
    send(finger(SDL_FINGERMOTION, 4, end.x, end.y));
    e->frame(kSixtieth);
    EXPECT_NEAR(controls->wheelAngle(), -90.0f, 0.5f);
    EXPECT_LT(axis("SteeringWheel"), 0.0f);
}

TEST_F(Controls, APushFromTheWheelsCentreTurnsItThatWay) {
    useMode(2);
    auto w = controls->wheel();
    // A finger on the exact centre has no angle, so there is nothing to count from. The push to
    // the right must still give the full 90 degrees, as if the wheel had been held at the top.
    send(finger(SDL_FINGERDOWN, 1, w.cx, w.cy));
    e->frame(kSixtieth);
    Vec2 right = onWheel(90);
    send(finger(SDL_FINGERMOTION, 1, right.x, right.y));
    e->frame(kSixtieth);
    EXPECT_NEAR(controls->wheelAngle(), 90.0f, 0.5f);
}

TEST_F(Controls, AFingerSlidingOntoTheWheelDoesNotTakeIt) {
    useMode(2);
    // The finger goes down off the wheel. Moving along the rim would then turn it by 90 degrees if
    // it had been taken, but only a touch that starts on the wheel takes hold of it, unlike the
    // pads, which accept a sliding finger.
    send(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    e->frame(kSixtieth);
    Vec2 top = onWheel(0), right = onWheel(90);
    send(finger(SDL_FINGERMOTION, 1, top.x, top.y));
    e->frame(kSixtieth);
    send(finger(SDL_FINGERMOTION, 1, right.x, right.y));
    e->frame(kSixtieth);
    EXPECT_FALSE(controls->wheelHeld());
    EXPECT_FLOAT_EQ(axis("SteeringWheel"), 0.0f);
}

TEST_F(Controls, WheelAndPedalWorkTogether) {
    useMode(2);
    // Despite its name, right is at 45 degrees here, a third of full lock.
    Vec2 top = onWheel(0), right = onWheel(45);
    auto gas = pad("PedalGas");
    send(finger(SDL_FINGERDOWN, 1, top.x, top.y));
    // Both fingers go down before one frame, so the controls have to sort them out together: one
    // grips the wheel, the other holds the pedal.
    send(finger(SDL_FINGERDOWN, 2, cx(gas), cy(gas)));
    e->frame(kSixtieth);
    send(finger(SDL_FINGERMOTION, 1, right.x, right.y));
    e->frame(kSixtieth);
    EXPECT_NEAR(axis("SteeringWheel"), 45.0f / 135.0f, 0.01f);
    EXPECT_FLOAT_EQ(axis("PedalGas"), 1.0f);
    // The gas finger lifting leaves the wheel where it is.
    send(finger(SDL_FINGERUP, 2, cx(gas), cy(gas)));
    e->frame(kSixtieth);
    EXPECT_FLOAT_EQ(axis("PedalGas"), 0.0f);
    EXPECT_NEAR(axis("SteeringWheel"), 45.0f / 135.0f, 0.01f);
}

TEST_F(Controls, SwitchingModeOrDisablingClearsTheAxes) {
    useMode(0);
    auto right = pad("SteerRight");
    send(finger(SDL_FINGERDOWN, 1, cx(right), cy(right)));
    e->frame(kSixtieth);
    ASSERT_FLOAT_EQ(axis("SteerRight"), 1.0f);
    // The finger is still down when its pad disappears. The axis must be set to 0 then, or the bus
    // would go on turning with nothing on screen to stop it.
    useMode(1);
    EXPECT_FLOAT_EQ(axis("SteerRight"), 0.0f) << "mode 1 has no steering pads";
    EXPECT_EQ(controls->pads().size(), 2u);

    auto gas = pad("PedalGas");
    send(finger(SDL_FINGERDOWN, 2, cx(gas), cy(gas)));
    e->frame(kSixtieth);
    ASSERT_FLOAT_EQ(axis("PedalGas"), 1.0f);
    // While disabled, the controls report no pad as held although the finger has not moved.
    controls->setEnabled(false);
    e->frame(kSixtieth);
    EXPECT_FLOAT_EQ(axis("PedalGas"), 0.0f);
    EXPECT_FALSE(pad("PedalGas").held);
    controls->setEnabled(true);
    e->frame(kSixtieth);
    // The finger stayed down all the while, so the pedal is pressed again without a new touch.
    EXPECT_FLOAT_EQ(axis("PedalGas"), 1.0f);
}

}  // namespace
