// The animation controller: parameters, transitions on conditions and exit times, eased clips on
// scaled or unscaled time, flights that turn mid-way without a jump, and clip data in scene files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_loader.h"
#include "temp_path.h"

namespace {

using engine::AnimationClip;
using engine::Animator;
using engine::AnimatorCondition;
using engine::AnimatorState;
using engine::AnimatorTransition;
using engine::Easing;
using engine::GameObject;
using engine::Vec3;
using ::testing::HasSubstr;

// The fixtures' directory is found from this source file's own path, not from the working
// directory. `__FILE__` must hold a slash: without one `find_last_of` gives `npos` and the whole
// file name is kept as the directory.
std::string dataDir() {
    std::string f = __FILE__;
    return f.substr(0, f.find_last_of('/')) + "/data/anim";
}

// Each axis has its own absolute tolerance of 0.001, wide enough for the rounding of many small
// frame steps. `what` names the step, since one test calls this several times.
void expectNear(Vec3 got, Vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

// Euler angles come back wrapped to 0..360, so 0 may read as 359.99.
void expectAngles(Vec3 got, Vec3 want, const std::string& what) {
    // The difference is taken round the circle, so 359.995 against 0 counts as 0.005 apart and
    // passes; a plain subtraction would call it nearly a full turn.
    EXPECT_NEAR(engine::deltaAngle(got.x, want.x), 0, 1e-2f) << what << " x " << got.x;
    EXPECT_NEAR(engine::deltaAngle(got.y, want.y), 0, 1e-2f) << what << " y " << got.y;
    EXPECT_NEAR(engine::deltaAngle(got.z, want.z), 0, 1e-2f) << what << " z " << got.z;
}

// A channel passed as `nullopt` stays empty in the clip, so a test can move an object without
// turning it.
AnimationClip clip(const std::string& name, float duration, Easing easing, std::optional<Vec3> position,
                   std::optional<Vec3> rotation = std::nullopt) {
    AnimationClip c;
    c.name = name;
    c.duration = duration;
    c.easing = easing;
    c.position = position;
    c.rotation = rotation;
    return c;
}

// The exit time keeps its default here, so the conditions alone decide; a transition on an exit
// time is built by hand in the test that needs one.
AnimatorTransition when(const std::string& to, std::vector<AnimatorCondition> conditions) {
    AnimatorTransition t;
    t.to = to;
    t.conditions = std::move(conditions);
    return t;
}

// An engine with one object whose animator waits in "Idle" (no clip) until "Go" is raised, then
// plays "Fly".
struct Rig {
    engine::Engine eng{engine::EngineConfig{dataDir(), 1}};
    GameObject* obj = nullptr;
    Animator* anim = nullptr;

    explicit Rig(AnimationClip fly) {
        eng.activateScene(std::make_unique<engine::Scene>("Anim"));
        obj = eng.createObject("Cam");
        anim = obj->addComponent<Animator>();
        anim->controller.parameters = {{"Go", false}};
        // The name is copied before `fly` is moved from: the state below refers to the clip by
        // name, and a moved-from string no longer has a known value.
        std::string flyClip = fly.name;
        anim->controller.clips = {std::move(fly)};
        // Tests index these states by position: 0 is Idle, 1 is Fly. Idle is also where the
        // animator starts, as no default state is set. Fly has no way out, so it stays current
        // after its clip ends unless a test adds a transition.
        anim->controller.states = {AnimatorState{"Idle", "", {when("Fly", {{"Go", true}})}},
                                   AnimatorState{"Fly", flyClip, {}}};
    }
    Vec3 position() const { return obj->transform().localPosition(); }
    Vec3 euler() const { return obj->transform().localEulerAngles(); }
};

// ---------------------------------------------------------------- clips and easing

TEST(Animator, EachEasingMovesPositionAndRotationByItsCurve) {
    struct Row {
        Easing easing;
        float at[4];  // share of the way at t = 0, 0.25, 0.5, 1 of the clip
    };
    // The shares follow t for Linear, t*t for EaseIn, 1-(1-t)*(1-t) for EaseOut and, up to half
    // way, 2*t*t for EaseInOut. At t = 0.25 that gives 0.25, 0.0625, 0.4375 and 0.125.
    const Row rows[] = {
        {Easing::Linear, {0.0f, 0.25f, 0.5f, 1.0f}},
        {Easing::EaseIn, {0.0f, 0.0625f, 0.25f, 1.0f}},
        {Easing::EaseOut, {0.0f, 0.4375f, 0.75f, 1.0f}},
        {Easing::EaseInOut, {0.0f, 0.125f, 0.5f, 1.0f}},
    };
    const float ts[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    for (const Row& row : rows) {
        std::string name = engine::easingName(row.easing);
        // The curve is checked by itself first, so a wrong curve can be told from an animator that
        // applies a right one wrongly.
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(engine::ease(row.easing, ts[i]), row.at[i]) << name;

        // A 2-second clip seen in frames of 0.5 s: each frame is a quarter of it.
        Rig rig(clip("Fly", 2.0f, row.easing, Vec3{8, 4, 0}, Vec3{0, 80, 0}));
        rig.eng.frame(0.5f);  // Idle
        expectNear(rig.position(), {0, 0, 0}, name + " before the flag");
        rig.anim->setBool("Go", true);
        // The frame that takes the transition also plays its own time into the clip, so a first
        // frame of zero length is needed to see the pose at t = 0. The rest add up to 0.5, 1 and 2
        // seconds of a 2-second clip.
        const float frames[4] = {0.0f, 0.5f, 0.5f, 1.0f};  // the clip at t = 0, 0.25, 0.5, then 1
        for (int i = 0; i < 4; ++i) {
            rig.eng.frame(frames[i]);
            EXPECT_EQ(rig.anim->currentState(), "Fly");
            float w = row.at[i];
            std::string at = name + " at t=" + std::to_string(ts[i]);
            // The object starts at the origin, so the share times the target is the whole answer:
            // EaseIn at t = 0.25 gives (0.5, 0.25, 0) and a yaw of 5.
            expectNear(rig.position(), {8 * w, 4 * w, 0}, at);
            expectAngles(rig.euler(), {0, 80 * w, 0}, at);
        }
        EXPECT_EQ(rig.anim->currentState(), "Fly");
        EXPECT_FLOAT_EQ(rig.anim->normalizedTime(), 1.0f);
    }
}

TEST(Animator, AFinishedClipLeavesTheTransformToOtherCode) {
    Rig rig(clip("Fly", 0.5f, Easing::Linear, Vec3{1, 0, 0}));
    rig.anim->setBool("Go", true);
    // Two frames are enough: the first enters Fly and plays half of the clip, the second reaches
    // its end.
    rig.eng.runFor(0.5f, 0.25f);
    expectNear(rig.position(), {1, 0, 0}, "at the end");
    // The state is still Fly during the next two frames, so an animator that kept writing its end
    // pose would pull the object back to (1, 0, 0).
    rig.obj->transform().setLocalPosition({7, 7, 7});
    rig.eng.runFor(0.5f, 0.25f);
    expectNear(rig.position(), {7, 7, 7}, "moved by other code after the end");
}

// ---------------------------------------------------------------- time

TEST(Animator, UnscaledClipsRunWhileTheGameIsPausedAndScaledOnesWait) {
    Rig scaled(clip("Fly", 1.0f, Easing::Linear, Vec3{10, 0, 0}));
    Rig unscaled(clip("Fly", 1.0f, Easing::Linear, Vec3{10, 0, 0}));
    unscaled.anim->unscaledTime = true;
    // Each rig has its own engine and clock, so the time scale must be set on both. Five frames of
    // 0.1 s make half of the 1-second clip, which is 5 of 10 units for the unscaled one.
    for (Rig* r : {&scaled, &unscaled}) {
        r->eng.time().setTimeScale(0);
        r->anim->setBool("Go", true);
        r->eng.runFor(0.5f, 0.1f);
    }
    expectNear(scaled.position(), {0, 0, 0}, "scaled, paused");
    expectNear(unscaled.position(), {5, 0, 0}, "unscaled, paused");

    // A quarter second at double speed is 0.5 s of clip, again 5 units. Any time gathered during
    // the pause would carry the object further.
    scaled.eng.time().setTimeScale(2);
    scaled.eng.runFor(0.25f, 0.05f);
    expectNear(scaled.position(), {5, 0, 0}, "scaled at double speed");
}

// ---------------------------------------------------------------- transitions

TEST(Animator, ATransitionMidClipFliesOnFromWhereTheObjectIs) {
    Rig rig(clip("Fly", 1.0f, Easing::Linear, Vec3{10, 0, 0}, Vec3{0, 90, 0}));
    rig.anim->controller.parameters.push_back({"Back", false});
    rig.anim->controller.clips.push_back(clip("Home", 1.0f, Easing::Linear, Vec3{-10, 0, 0}, Vec3{0, 0, 0}));
    rig.anim->controller.states.push_back(AnimatorState{"Home", "Home", {}});
    // Index 1 is still Fly because Home was added at the end. "Go" stays raised throughout, which
    // does not matter once Idle is left.
    rig.anim->controller.states[1].transitions.push_back(when("Home", {{"Back", true}}));

    rig.anim->setBool("Go", true);
    rig.eng.runFor(0.5f, 0.1f);
    expectNear(rig.position(), {5, 0, 0}, "half way out");
    expectAngles(rig.euler(), {0, 45, 0}, "half way out");

    rig.anim->setBool("Back", true);
    rig.eng.frame(0.1f);
    EXPECT_EQ(rig.anim->currentState(), "Home");
    // A tenth of the way from (5, yaw 45) to (-10, yaw 0), not from either end of the first clip.
    expectNear(rig.position(), {3.5f, 0, 0}, "one frame after the turn");
    // From x = 5 the way to -10 is -15, and a tenth of it gives 3.5; from yaw 45 to 0 a tenth is
    // 4.5, leaving 40.5.
    expectAngles(rig.euler(), {0, 40.5f, 0}, "one frame after the turn");
    // With the frame above this makes the full second of the Home clip, counted from the turn.
    rig.eng.runFor(0.9f, 0.1f);
    expectNear(rig.position(), {-10, 0, 0}, "home");
}

TEST(Animator, AConditionOnTwoFlagsFiresOnlyWhenBothHold) {
    struct Row {
        bool a, b;
        bool fires;
    };
    // The transition wants A raised and B lowered.
    const Row rows[] = {
        {false, false, false}, {true, true, false}, {false, true, false}, {true, false, true}};
    // Each row needs a fresh rig, as one that has fired stays in Fly.
    for (const Row& row : rows) {
        Rig rig(clip("Fly", 1.0f, Easing::Linear, Vec3{1, 0, 0}));
        // The rig's "Go" is dropped here, so Idle's transition, which names it, has to be replaced
        // as well.
        rig.anim->controller.parameters = {{"A", false}, {"B", false}};
        rig.anim->controller.states[0].transitions = {when("Fly", {{"A", true}, {"B", false}})};
        rig.anim->setBool("A", row.a);
        rig.anim->setBool("B", row.b);
        rig.eng.frame(0.1f);
        EXPECT_EQ(rig.anim->currentState(), row.fires ? "Fly" : "Idle") << "A=" << row.a << " B=" << row.b;
        // Firing does not use a flag up: both must read as they were set, whether or not the
        // transition was taken.
        EXPECT_EQ(rig.anim->getBool("A"), row.a);
        EXPECT_EQ(rig.anim->getBool("B"), row.b);
    }
}

TEST(Animator, AnExitTimeHoldsTheTransitionUntilTheClipHasPlayedThatShare) {
    Rig rig(clip("Fly", 1.0f, Easing::Linear, Vec3{1, 0, 0}));
    AnimatorTransition back;
    back.to = "Idle";
    // This is a share of the clip, not seconds; the two agree here only because the clip lasts 1
    // second. With no conditions, the exit time alone lets the transition go.
    back.exitTime = 1.0f;
    rig.anim->controller.states[1].transitions = {back};
    rig.anim->setBool("Go", true);
    rig.eng.runFor(0.9f, 0.1f);
    EXPECT_EQ(rig.anim->currentState(), "Fly");
    rig.anim->setBool("Go", false);  // or Idle would send it straight back
    // Transitions are looked at before the clip advances, so the frame that brings the clip to its
    // end still finishes in Fly. The next frame finds the share reached and leaves.
    rig.eng.frame(0.1f);             // reaches the end
    EXPECT_EQ(rig.anim->currentState(), "Fly");
    rig.eng.frame(0.1f);
    EXPECT_EQ(rig.anim->currentState(), "Idle");
}

TEST(Animator, UnknownParametersReadFalseAndASetIsLoggedOnce) {
    Rig rig(clip("Fly", 1.0f, Easing::Linear, Vec3{1, 0, 0}));
    // Lines logged earlier in the same process would otherwise be counted below.
    engine::log::clearHistory();
    EXPECT_FALSE(rig.anim->getBool("IsGarageOpen"));
    rig.anim->setBool("IsGarageOpen", true);
    // The repeated set must add no second line, and neither set may create the parameter.
    rig.anim->setBool("IsGarageOpen", true);
    EXPECT_FALSE(rig.anim->getBool("IsGarageOpen"));
    EXPECT_FALSE(rig.anim->hasParameter("IsGarageOpen"));
    int lines = 0;
    for (auto& l : engine::log::history())
        if (l.find("'IsGarageOpen'") != std::string::npos) {
            ++lines;
            // The line has to name the object too, or a maintainer could not tell which animator
            // was asked.
            EXPECT_THAT(l, HasSubstr("Cam"));
        }
    EXPECT_EQ(lines, 1);
    rig.anim->setBool("Go", true);
    EXPECT_TRUE(rig.anim->getBool("Go"));
}

// ---------------------------------------------------------------- scene data

TEST(AnimatorScene, TheMenuCameraFliesBetweenThreeViewsOnItsFlags) {
    engine::Engine eng(engine::EngineConfig{dataDir(), 1});
    auto r = eng.loader().loadSceneFile(dataDir() + "/MenuCamera.json", "MenuCamera");
    ASSERT_TRUE(r.scene) << r.error;
    eng.activateScene(std::move(r.scene));
    GameObject* cam = eng.activeScene().findPath("Main Camera");
    ASSERT_NE(cam, nullptr);
    auto* anim = cam->getComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->unscaledTime);
    EXPECT_TRUE(anim->getBool("IsMainMenuOpen"));
    EXPECT_FALSE(anim->getBool("IsGarajOpen"));

    struct Leg {
        const char* flag;
        const char* state;
        float duration;
        Vec3 position, euler;
    };
    // The durations and poses must agree with the clips in MenuCamera.json. The last leg goes back
    // to the first view, so Main is also reached from another state and not just from the start.
    const Leg legs[] = {{"IsMainMenuOpen", "Main", 1.2f, {0, 2, -6}, {10, 0, 0}},
                        {"IsGarajOpen", "Garage", 1.5f, {4, 1.5f, 2}, {5, 90, 0}},
                        {"IsLevelOpen", "Level", 1.0f, {-3, 3, 1}, {20, 270, 0}},
                        {"IsMainMenuOpen", "Main", 1.2f, {0, 2, -6}, {10, 0, 0}}};
    eng.time().setTimeScale(0);  // the camera flies on unscaled time
    const float dt = 0.05f;
    for (const Leg& leg : legs) {
        // What the menu does on a switch: every flag down, then the target's up.
        for (const char* f : {"IsMainMenuOpen", "IsGarajOpen", "IsLevelOpen"}) anim->setBool(f, false);
        // No frame runs between lowering the flags and raising this one, so the animator meets the
        // finished set and not a moment with every flag down.
        anim->setBool(leg.flag, true);
        Vec3 before = cam->transform().localPosition();
        // Half a leg is a whole number of 0.05 s frames: 12, 15 and 10 for the three durations.
        eng.runFor(leg.duration / 2, dt);
        EXPECT_EQ(anim->currentState(), leg.state);
        Vec3 mid = cam->transform().localPosition();
        // The pair of distances rules out both a camera that stands still and one that jumps
        // straight to its view.
        EXPECT_GT(Vec3::distance(mid, before), 0.1f) << leg.state << " moving";
        EXPECT_GT(Vec3::distance(mid, leg.position), 0.1f) << leg.state << " not there half way";
        eng.runFor(leg.duration / 2, dt);
        expectNear(cam->transform().localPosition(), leg.position, std::string(leg.state) + " position");
        expectAngles(cam->transform().localEulerAngles(), leg.euler, std::string(leg.state) + " rotation");
    }
}

TEST(AnimatorScene, ABadClipFailsTheLoadWithTheFileObjectAndField) {
    engine::SceneLoader loader(dataDir());
    auto r = loader.loadSceneFile(dataDir() + "/BadClip.json", "BadClip");
    EXPECT_FALSE(r.scene);
    EXPECT_THAT(r.error, HasSubstr("BadClip.json: object 'Main Camera', field 'Animator.controller': "
                                   "clips: element 1: easing: expected an easing"));
}

// The controller text is pasted in unquoted, so it must be a complete JSON value. The animator
// sits on a child object so that errors have to give the path 'Rig/Cam' and not just a name.
std::string cameraScene(const std::string& controller) {
    return R"({"objects": [{"name": "Rig", "children": [{"name": "Cam", "components": [
        {"type": "Animator", "controller": )" +
           controller + "}]}]}]}";
}

TEST(AnimatorScene, FaultsInTheControllerAreRefusedWithWhatIsWrong) {
    struct Row {
        const char* controller;
        const char* message;
    };
    // Faults within one element are reported by position in the list, broken references by the
    // state's name. The rows with an unknown state or parameter still give their transition an
    // exit time or a condition, so that the lack of both is not the fault reported.
    const Row rows[] = {
        {R"({"clips": [{"name": "A", "duration": -1, "position": [0, 0, 0]}]})",
         "clips: element 0: clip 'A': duration must be a number of seconds, 0 or more"},
        {R"({"clips": [{"name": "A", "postion": [0, 0, 0]}]})",
         "clips: element 0: unknown key 'postion' of a clip"},
        {R"({"clips": [{"duration": 1, "position": [0, 0, 0]}]})",
         "clips: element 0: missing key 'name' of a clip"},
        {R"({"clips": [{"name": "A", "position": [0, 0]}]})",
         "clips: element 0: position: expected an array of 3"},
        {R"({"clips": [{"name": "A", "duration": 1}]})", "clips: element 0: clip 'A' moves nothing"},
        {R"({"clips": [{"name": "A", "scale": [1, 1, 1]}, {"name": "A", "scale": [2, 2, 2]}]})",
         "two clips are named 'A'"},
        {R"({"states": [{"name": "S", "clip": "Nope"}]})", "state 'S': no clip named 'Nope'"},
        {R"({"states": [{"name": "S", "transitions": [{"to": "T", "exitTime": 1}]}]})",
         "state 'S', transition 0: no state named 'T'"},
        {R"({"states": [{"name": "S", "transitions": [{"to": "S", "conditions": [{"parameter": "P"}]}]}]})",
         "state 'S', transition 0: no parameter named 'P'"},
        {R"({"states": [{"name": "S", "transitions": [{"to": "S"}]}]})",
         "states: element 0: transitions: element 0: a transition needs conditions or an exit time"},
        {R"({"states": [{"name": "S"}], "defaultState": "T"})", "defaultState: no state named 'T'"},
        {R"({"parameters": [{"name": "P", "value": 1}]})", "parameters: element 0: value: expected a bool"},
        {R"([])", "expected an object (animator controller)"},
    };
    engine::SceneLoader loader(dataDir());
    for (const Row& row : rows) {
        std::string path = testing_support::uniqueTempPath("anim-bad", ".json");
        // The stream is a temporary, closed and flushed at the end of this statement, so the
        // loader reads a complete file.
        std::ofstream(path) << cameraScene(row.controller);
        auto r = loader.loadSceneFile(path, "Bad");
        EXPECT_FALSE(r.scene) << row.controller;
        EXPECT_THAT(r.error, HasSubstr(path + ": object 'Rig/Cam', field 'Animator.controller': "))
            << row.controller;
        EXPECT_THAT(r.error, HasSubstr(row.message)) << row.controller;
        // The checks above are `EXPECT`s, which carry on after a failure; an `ASSERT` would return
        // early and leave the file behind.
        std::remove(path.c_str());
    }
}

}  // namespace
