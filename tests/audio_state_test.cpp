// Audio state: source transitions and clock with and without a backend, and the listener volume.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/register.h"
#include "platform/input/input.h"

namespace {

using engine::AudioListener;
using engine::AudioSource;
using engine::Engine;
using engine::GameObject;
using engine::NullAudioBackend;

// A binary fraction, so that clocks add up exactly.
constexpr float kFrame = 0.25f;

// The backend is declared before the engine so that it outlives the engine's teardown.
struct Rig {
    NullAudioBackend backend;
    std::unique_ptr<Engine> engine =
        std::make_unique<Engine>(engine::EngineConfig{"/tmp/nonexistent-assets"});

    // Without the registration the backend still exists but hears nothing, so tests can read its
    // call list in both modes.
    explicit Rig(bool withBackend) {
        if (withBackend) engine->addSystem(&backend);
    }
    // A source set up before its object first becomes active, as scene data does it.
    AudioSource* source(const std::string& clip, bool loop = false, bool playOnAwake = false) {
        GameObject* g = engine->createObject("Speaker");
        // The fields have to be filled in while the object is inactive: the setActive(true) below
        // is the source's first enable, and playOnAwake acts on whatever clip and loop it finds
        // then.
        g->setActive(false);
        auto* s = g->addComponent<AudioSource>();
        s->clip = clip;
        s->loop = loop;
        s->playOnAwake = playOnAwake;
        g->setActive(true);
        return s;
    }
    // Keeps only the operation names, in call order; tests that care about the source, clip,
    // volume or pitch of a call read backend.calls instead.
    std::vector<std::string> ops() const {
        std::vector<std::string> out;
        for (auto& c : backend.calls) out.push_back(c.op);
        return out;
    }
};

enum class Op { Play, Pause, UnPause, Stop };

void apply(AudioSource& s, Op op) {
    switch (op) {
        case Op::Play:
            s.play();
            break;
        case Op::Pause:
            s.pause();
            break;
        case Op::UnPause:
            s.unPause();
            break;
        case Op::Stop:
            s.stop();
            break;
    }
}

TEST(AudioSourceState, TransitionsAreTheSameWithAndWithoutABackend) {
    // The playing and paused flags are the state expected after the operation and one frame. All
    // steps run on one source, so each row starts from the state the row before it left.
    struct Step {
        Op op;
        bool playing, paused;
        const char* backendOp;  // what the backend hears, or null for nothing
    };
    // Pause, UnPause and Stop do nothing on a fresh source, and a repeated Pause or Stop is
    // silent. Play is different: it reaches the backend even when the source already plays, and
    // from a paused state it is sent as "play", not "resume".
    const std::vector<Step> steps = {
        {Op::Pause, false, false, nullptr},  {Op::UnPause, false, false, nullptr},
        {Op::Stop, false, false, nullptr},   {Op::Play, true, false, "play"},
        {Op::UnPause, true, false, nullptr}, {Op::Pause, false, true, "pause"},
        {Op::Pause, false, true, nullptr},   {Op::UnPause, true, false, "resume"},
        {Op::Pause, false, true, "pause"},   {Op::Play, true, false, "play"},
        {Op::Play, true, false, "play"},     {Op::Stop, false, false, "stop"},
        {Op::Stop, false, false, nullptr},   {Op::Play, true, false, "play"},
    };
    for (bool withBackend : {false, true}) {
        Rig rig(withBackend);
        AudioSource* s = rig.source("horn");
        std::vector<std::string> expectedOps;
        for (size_t i = 0; i < steps.size(); ++i) {
            apply(*s, steps[i].op);
            // No clip length is set here, so the passing frames cannot end the clip between steps.
            // A frame that sent a call of its own would show up in the comparison of the whole
            // list below.
            rig.engine->frame(kFrame);
            EXPECT_EQ(s->isPlaying(), steps[i].playing) << "step " << i << " backend " << withBackend;
            EXPECT_EQ(s->isPaused(), steps[i].paused) << "step " << i << " backend " << withBackend;
            if (steps[i].backendOp) expectedOps.push_back(steps[i].backendOp);
        }
        EXPECT_EQ(rig.ops(), withBackend ? expectedOps : std::vector<std::string>{});
    }
}

TEST(AudioSourceState, ClockCountsUnscaledTimeWhilePlaying) {
    Rig rig(false);
    AudioSource* s = rig.source("engine");
    s->play();
    rig.engine->time().setTimeScale(0.0f);  // a paused game still sounds
    // Four frames of 0.25 s give 1.0 s; a clock fed with scaled time would still stand at 0.
    rig.engine->runFor(4 * kFrame, kFrame);
    EXPECT_FLOAT_EQ(s->time(), 1.0f);
    EXPECT_TRUE(s->isPlaying());  // no backend: unknown length, plays on
    s->pause();
    rig.engine->runFor(4 * kFrame, kFrame);
    EXPECT_FLOAT_EQ(s->time(), 1.0f);
    // Resuming carries on from the held time, so one more frame makes 1.0 into 1.25.
    s->unPause();
    rig.engine->frame(kFrame);
    EXPECT_FLOAT_EQ(s->time(), 1.25f);
    // Stopping rewinds at once, without waiting for a frame, and the frame after it must leave the
    // clock at 0.
    s->stop();
    EXPECT_EQ(s->time(), 0.0f);
    rig.engine->frame(kFrame);
    EXPECT_EQ(s->time(), 0.0f);
}

TEST(AudioSourceState, KnownClipLengthEndsOrWrapsTheClip) {
    struct Case {
        const char* clip;
        bool loop;
        int frames;
        bool playing;
        float time;
        bool backendStopped;
    };
    // The horn lasts 1.0 s: three frames reach 0.75, the fourth reaches the end exactly and stops
    // it, and looping for five frames wraps 1.25 to 0.25. A clip with no listed length runs on, 12
    // frames making 3.0. The zero-length blip ends on its first frame, and when looping its time
    // must stay 0, although a remainder by zero would give NaN.
    for (const Case& c :
         {Case{"horn", false, 3, true, 0.75f, false}, Case{"horn", false, 4, false, 0.0f, true},
          Case{"horn", true, 5, true, 0.25f, false}, Case{"mystery", false, 12, true, 3.0f, false},
          Case{"blip", false, 1, false, 0.0f, true}, Case{"blip", true, 3, true, 0.0f, false}}) {
        Rig rig(true);
        rig.backend.clipLengths = {{"horn", 1.0f}, {"blip", 0.0f}};
        AudioSource* s = rig.source(c.clip, c.loop);
        s->play();
        EXPECT_FLOAT_EQ(s->clipLength(), rig.backend.clipLength(c.clip)) << c.clip;
        // The run is given in seconds; frame counts times 0.25 are exact, so rounding cannot add
        // or drop a frame.
        rig.engine->runFor(float(c.frames) * kFrame, kFrame);
        std::string what =
            std::string(c.clip) + (c.loop ? " looping" : "") + " after " + std::to_string(c.frames);
        EXPECT_EQ(s->isPlaying(), c.playing) << what;
        EXPECT_FLOAT_EQ(s->time(), c.time) << what;
        // The play above has already been recorded, so back() has an element to read.
        EXPECT_EQ(rig.ops().back() == "stop", c.backendStopped) << what;
    }
}

TEST(AudioSourceState, ThePlayFrameItselfDoesNotCount) {
    Rig rig(true);
    // Two frames long, so one frame counted too many or too few changes the frame in which the
    // clip ends.
    rig.backend.clipLengths = {{"horn", 2 * kFrame}};
    AudioSource* s = rig.source("horn");
    // Played from inside the first frame, after that frame's time has been taken.
    engine::Input::of(*rig.engine).setScript([s](engine::Input&, float t) {
        // The window from 0.225 to 0.275 matches the first frame's time of 0.25 and not the next
        // one at 0.5, so play runs once.
        if (t > 0.9f * kFrame && t < 1.1f * kFrame) s->play();
    });
    rig.engine->frame(kFrame);
    ASSERT_TRUE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
    // The clock goes 0, 0.25, 0.5 over the three frames. Had the play frame counted, the clip
    // would have ended here already.
    rig.engine->frame(kFrame);
    EXPECT_TRUE(s->isPlaying());
    rig.engine->frame(kFrame);
    EXPECT_FALSE(s->isPlaying());
}

TEST(AudioSourceState, PlayOnAwakePlaysOnTheFirstEnableOnly) {
    Rig rig(true);
    AudioSource* s = rig.source("engine", true, true);
    EXPECT_TRUE(s->isPlaying());
    s->gameObject().setActive(false);
    EXPECT_FALSE(s->isPlaying());
    s->gameObject().setActive(true);
    EXPECT_FALSE(s->isPlaying());
    s->play();
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    // The first pair comes from the first enable and the deactivation, the second from the
    // explicit play and the disabling. Reactivating the object adds nothing.
    EXPECT_EQ(rig.ops(), (std::vector<std::string>{"play", "stop", "play", "stop"}));
}

TEST(AudioSourceState, DisabledOrClipLessSourcesDoNotPlay) {
    Rig rig(true);
    AudioSource* s = rig.source("horn");
    s->setEnabled(false);
    s->play();
    EXPECT_FALSE(s->isPlaying());
    // The play refused while disabled is not made up for on enabling; the empty call list at the
    // end proves it.
    s->setEnabled(true);
    s->clip.clear();
    s->play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(rig.backend.calls.empty());
}

TEST(AudioSourceState, BackendHearsVolumeChangesAndTheEndOfADestroyedSource) {
    Rig rig(true);
    AudioSource* s = rig.source("engine", true);
    // A volume set before playing travels with the play call and needs no "volume" call of its
    // own.
    s->volume = 0.5f;
    s->play();
    rig.engine->frame(kFrame);
    s->volume = 0.25f;
    rig.engine->frame(kFrame);
    // The second frame finds the volume unchanged and sends nothing, which keeps the count at two.
    rig.engine->frame(kFrame);
    ASSERT_EQ(rig.backend.calls.size(), 2u);
    EXPECT_EQ(rig.backend.calls[0], (NullAudioBackend::Call{"play", s, "engine", 0.5f}));
    EXPECT_EQ(rig.backend.calls[1], (NullAudioBackend::Call{"volume", s, "engine", 0.25f}));
    rig.engine->destroy(&s->gameObject());
    rig.engine->frame(kFrame);
    // Only names are compared here, since s belonged to the object just destroyed.
    EXPECT_EQ(rig.ops(), (std::vector<std::string>{"play", "volume", "stop"}));
}

TEST(AudioSourceState, BackendHearsEachPitchChangeOnceAndAPitchOtherThanOneBeforePlay) {
    Rig rig(true);
    AudioSource* s = rig.source("engine", true);
    s->setPitch(1.5f);
    // setPitch reports at once, even on a source that is not playing, but the same value again is
    // not repeated.
    s->setPitch(1.5f);
    ASSERT_EQ(rig.backend.calls.size(), 1u);
    EXPECT_EQ(rig.backend.calls[0], (NullAudioBackend::Call{"pitch", s, "engine", 1.0f, 1.5f}));
    EXPECT_EQ(s->pitch, 1.5f);

    // A backend may have forgotten the pitch since (the source was disabled): play hands it over first.
    s->play();
    ASSERT_EQ(rig.backend.calls.size(), 3u);
    EXPECT_EQ(rig.backend.calls[1], (NullAudioBackend::Call{"pitch", s, "engine", 1.0f, 1.5f}));
    EXPECT_EQ(rig.backend.calls[2], (NullAudioBackend::Call{"play", s, "engine", 1.0f, 1.5f}));

    // The field set directly follows within a frame, as the volume does.
    s->pitch = 1.25f;
    rig.engine->frame(kFrame);
    // The frame before has already passed on 1.25, so this one must stay silent.
    rig.engine->frame(kFrame);
    s->setPitch(1.0f);
    EXPECT_EQ(rig.ops(), (std::vector<std::string>{"pitch", "pitch", "play", "pitch", "pitch"}));
    EXPECT_EQ(rig.backend.calls[3].pitch, 1.25f);
    EXPECT_EQ(rig.backend.calls[4].pitch, 1.0f);

    // At pitch 1 a fresh play needs no word about it.
    s->stop();
    // Drops the earlier calls, the stop included, so that only what the fresh play sends is left.
    rig.backend.calls.clear();
    s->play();
    EXPECT_EQ(rig.ops(), (std::vector<std::string>{"play"}));
}

TEST(AudioSourceState, PitchIsKeptWithoutABackendAndLoadsFromSceneData) {
    Rig rig(false);
    AudioSource* s = rig.source("engine", true);
    s->setPitch(1.8f);
    s->play();
    rig.engine->frame(kFrame);
    EXPECT_EQ(s->pitch, 1.8f);
    EXPECT_TRUE(s->isPlaying());

    // Setting a plain float looks up no object and defers nothing, so both overrides can be empty.
    struct NoReferences : engine::LoadContext {
        GameObject* findObject(const std::string&) override { return nullptr; }
        void defer(std::function<std::string()>) override {}
    } ctx;
    const engine::FieldInfo* field = AudioSource::staticType().field("pitch");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->typeName, "float");
    AudioSource loaded;
    ASSERT_EQ(field->set(loaded, engine::Json(1.25), ctx), "");
    EXPECT_EQ(loaded.pitch, 1.25f);
    // Loading one field leaves the others at their defaults.
    EXPECT_EQ(loaded.volume, 1.0f);
}

TEST(AudioSourceState, SceneEventsDriveTheHandlerMethods) {
    Rig rig(true);
    AudioSource* s = rig.source("horn");
    // Calls a method by its name, as a scene event does. Validating the call first tells a name
    // that does not resolve from a method that misbehaves.
    auto call = [&](const char* method) {
        engine::Event ev;
        ev.calls.push_back({&s->gameObject(), "AudioSource", method, {}});
        EXPECT_EQ(engine::validateBoundCall(ev.calls[0]), "") << method;
        ev.invoke();
    };
    call("Play");
    EXPECT_TRUE(s->isPlaying());
    call("Pause");
    EXPECT_TRUE(s->isPaused());
    call("UnPause");
    EXPECT_TRUE(s->isPlaying());
    call("Stop");
    EXPECT_FALSE(s->isPlaying() || s->isPaused());
    EXPECT_EQ(rig.ops(), (std::vector<std::string>{"play", "pause", "resume", "stop"}));
}

TEST(AudioListenerVolume, IsClampedToTheUnitRange) {
    struct Case {
        float in, out;
    };
    // NaN needs its own case: every ordering comparison with it is false, so a plain clamp would
    // let it through, while 0 is expected.
    for (const Case& c : {Case{0.4f, 0.4f}, Case{-1.0f, 0.0f}, Case{3.0f, 1.0f}, Case{0.0f, 0.0f},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}, Case{1.0f, 1.0f}}) {
        AudioListener::setVolume(c.in);
        EXPECT_EQ(AudioListener::volume(), c.out) << c.in;
    }
    // The volume is static and outlives this test, so it is put back to full for the tests that
    // follow in the same process.
    AudioListener::setVolume(1.0f);
}

}  // namespace
