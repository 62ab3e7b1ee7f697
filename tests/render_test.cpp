// The OpenGL renderer, drawn offscreen (SDL's offscreen driver over EGL) and read back pixel by pixel;
// and the pieces under it that need no context: built-in meshes, made-in-code textures, PNG files.
#include <SDL2/SDL_events.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "heap_holes.h"
#include "offscreen_gl.h"
#include "platform/core/engine.h"
#include "platform/core/memory.h"
#include "platform/input/driving_controls.h"
#include "platform/input/input.h"
#include "platform/input/sdl_event_pump.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_math.h"
#include "platform/render/gl/gl_post.h"
#include "platform/render/gl/gl_resources.h"
#include "platform/render/gl/gl_shadow.h"
#include "platform/render/gl/gl_text.h"
#include "platform/render/gl/gl_sky.h"
#include "platform/render/gl/primitive_meshes.h"
#include "platform/render/gl/ui_painter.h"
#include "platform/render/lens_dirt.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_batch.h"
#include "platform/render/png_writer.h"
#include "platform/render/quality.h"
#include "platform/render/render_budgets.h"
#include "platform/render/renderer.h"
#include "platform/render/textures.h"
#include "platform/render/window.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "temp_path.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::ImageData;
using engine::Vec2;
using engine::Vec3;

struct Rgb {
    int r, g, b;
};

Rgb pixelAt(const ImageData& img, int x, int y) {
    const uint8_t* p = &img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

// Mean colour of a rectangle of pixels (x0 <= x < x1, y0 <= y < y1; rows from the top).
Rgb meanOf(const ImageData& img, int x0, int y0, int x1, int y1) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Rgb p = pixelAt(img, x, y);
            r += p.r;
            g += p.g;
            b += p.b;
            ++n;
        }
    return {int(r / n), int(g / n), int(b / n)};
}

int distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Pixels of a region that differ from a colour by more than a tolerance.
int countDiffering(const ImageData& img, Rgb from, int x0, int y0, int x1, int y1, int tolerance = 30) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (distance(pixelAt(img, x, y), from) > tolerance) ++n;
    return n;
}

Rgb toRgb(Color c) { return {int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f)}; }

// ---------------------------------------------------------------- no context needed

TEST(RenderMeshes, EveryTriangleWindsCounterClockwiseAroundItsOutwardNormal) {
    for (const char* name : {"box", "plane", "cylinder", "sphere"}) {
        engine::gl::MeshData m = engine::gl::buildPrimitive(name);
        ASSERT_FALSE(m.empty()) << name;
        ASSERT_EQ(m.indices.size() % 3, 0u) << name;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            ASSERT_LT(m.indices[i], m.vertices.size());
            ASSERT_LT(m.indices[i + 1], m.vertices.size());
            ASSERT_LT(m.indices[i + 2], m.vertices.size());
            const auto& a = m.vertices[m.indices[i]];
            const auto& b = m.vertices[m.indices[i + 1]];
            const auto& c = m.vertices[m.indices[i + 2]];
            Vec3 pa{a.px, a.py, a.pz}, pb{b.px, b.py, b.pz}, pc{c.px, c.py, c.pz};
            Vec3 n = (pb - pa).cross(pc - pa);
            Vec3 normal = Vec3{a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz};
            EXPECT_GT(n.dot(normal), 0.0f) << name << " triangle " << i / 3;
        }
    }
}

TEST(RenderMeshes, FitTheUnitCubeWithUnitNormals) {
    for (const char* name : {"box", "plane", "cylinder", "sphere"}) {
        engine::gl::MeshData m = engine::gl::buildPrimitive(name);
        float maxExtent = 0;
        for (const auto& v : m.vertices) {
            maxExtent = std::max({maxExtent, std::fabs(v.px), std::fabs(v.py), std::fabs(v.pz)});
            EXPECT_NEAR(Vec3(v.nx, v.ny, v.nz).length(), 1.0f, 1e-4f) << name;
        }
        EXPECT_NEAR(maxExtent, 0.5f, 1e-4f) << name;
    }
    engine::gl::MeshData plane = engine::gl::buildPlane();
    for (const auto& v : plane.vertices) {
        EXPECT_EQ(v.py, 0.0f);
        EXPECT_EQ(v.ny, 1.0f);
    }
}

TEST(RenderMeshes, UnknownNameGivesNoMesh) {
    EXPECT_TRUE(engine::gl::buildPrimitive("teapot").empty());
    EXPECT_TRUE(engine::gl::buildPrimitive("").empty());
}

TEST(RenderMath, ViewPutsForwardIntoTheScreenAndRightOnTheRight) {
    using engine::gl::Mat4;
    // A camera at (1, 2, 3) turned to face +X (yaw 90).
    Mat4 v = engine::gl::viewMatrix({1, 2, 3}, engine::Quat::fromEuler({0, 90, 0}));
    float out[4];
    v.transform({6, 2, 3}, out);  // 5 m ahead
    EXPECT_NEAR(out[0], 0, 1e-4f);
    EXPECT_NEAR(out[2], -5, 1e-4f);  // OpenGL looks down -Z
    v.transform({1, 2, 1}, out);     // facing +X, the right hand points to -Z
    EXPECT_NEAR(out[0], 2, 1e-4f);
    v.transform({1, 4, 3}, out);
    EXPECT_NEAR(out[1], 2, 1e-4f);
}

TEST(RenderMath, PerspectiveMapsTheClipPlanesToTheDepthRange) {
    engine::gl::Mat4 p = engine::gl::perspective(60, 16.0f / 9.0f, 0.5f, 100.0f);
    float out[4];
    p.transform({0, 0, -0.5f}, out);
    EXPECT_NEAR(out[2] / out[3], -1.0f, 1e-4f);
    p.transform({0, 0, -100.0f}, out);
    EXPECT_NEAR(out[2] / out[3], 1.0f, 1e-3f);
    // The top edge of a 60 degree view at 1 m is tan(30 degrees) up.
    p.transform({0, std::tan(30.0f * engine::kDegToRad), -1.0f}, out);
    EXPECT_NEAR(out[1] / out[3], 1.0f, 1e-4f);
}

TEST(RenderTextures, KnownNamesGiveDeterministicNonUniformImages) {
    ASSERT_FALSE(engine::proceduralTextureNames().empty());
    for (const std::string& name : engine::proceduralTextureNames()) {
        engine::ProceduralTexture a = engine::makeProceduralTexture(name);
        engine::ProceduralTexture b = engine::makeProceduralTexture(name);
        ASSERT_FALSE(a.image.empty()) << name;
        EXPECT_EQ(a.image.rgba, b.image.rgba) << name;
        EXPECT_TRUE(engine::hasProceduralTexture(name));
        bool varies = false;
        for (size_t i = 4; i < a.image.rgba.size() && !varies; i += 4)
            varies = a.image.rgba[i] != a.image.rgba[0] || a.image.rgba[i + 1] != a.image.rgba[1];
        EXPECT_TRUE(varies) << name << " is a single colour";
    }
    for (const char* name : {"asphalt", "grass", "brick", "stripes", "checker"})
        EXPECT_TRUE(engine::hasProceduralTexture(name)) << name;
}

TEST(RenderTextures, DifferentNamesDifferAndUnknownNamesAreEmpty) {
    EXPECT_NE(engine::makeProceduralTexture("asphalt").image.rgba,
              engine::makeProceduralTexture("grass").image.rgba);
    EXPECT_TRUE(engine::makeProceduralTexture("no such texture").image.empty());
    EXPECT_FALSE(engine::hasProceduralTexture("no such texture"));
}

TEST(RenderTextures, SurfacesTileWhileLiveriesStretch) {
    EXPECT_EQ(engine::makeProceduralTexture("asphalt").mapping, engine::TextureMapping::Tiled);
    EXPECT_GT(engine::makeProceduralTexture("asphalt").tileMetres, 0.0f);
    EXPECT_EQ(engine::makeProceduralTexture("livery_stripes").mapping, engine::TextureMapping::Stretched);
}

TEST(RenderPng, WrittenFileReadsBackTheSamePixels) {
    ImageData img;
    img.width = 3;
    img.height = 2;
    img.rgba = {255, 0,  0,  255, 0,  255, 0,  255, 0,  0,  255, 255,
                10,  20, 30, 255, 40, 50,  60, 255, 70, 80, 90,  255};
    std::string file = testing_support::uniqueTempPath("render_png_test", ".png");
    std::string why;
    ASSERT_TRUE(engine::writePng(file, img, &why)) << why;
    ImageData back = engine::readImageFile(file, &why);
    ASSERT_FALSE(back.empty()) << why;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, img.rgba);
    std::remove(file.c_str());
}

TEST(RenderPng, EmptyImageOrBadPathFails) {
    std::string why;
    EXPECT_FALSE(engine::writePng(testing_support::uniqueTempPath("empty", ".png"), ImageData{}, &why));
    EXPECT_FALSE(why.empty());
    ImageData one;
    one.width = one.height = 1;
    one.rgba = {1, 2, 3, 255};
    why.clear();
    EXPECT_FALSE(engine::writePng("/nonexistent-dir/x/y.png", one, &why));
    EXPECT_FALSE(why.empty());
}

TEST(RenderUiLook, ControlTintFollowsTheControlState) {
    engine::Engine eng(engine::EngineConfig{"", 7});
    GameObject* g = eng.createObject("Button");
    auto* b = g->addComponent<engine::Button>();
    Color base{0.5f, 0.4f, 0.3f, 1};
    EXPECT_EQ(engine::UiPainter::controlTint(base, *b), base);
    b->interactable = false;
    Color grey = engine::UiPainter::controlTint(base, *b);
    EXPECT_FLOAT_EQ(grey.r, grey.g);
    EXPECT_FLOAT_EQ(grey.g, grey.b);
    EXPECT_LT(grey.a, base.a);
}

// The sun's square is left out (and its program never built) while no part of it can show.
TEST(RenderSky, TheSunsSquareIsInViewWhileAnyOfItCanShow) {
    // Eye space: the view looks down -Z, 60 degrees high, 16:9; the square's half side is a quarter.
    engine::gl::Mat4 proj = engine::gl::perspective(60, 16.0f / 9.0f, 0.1f, 100);
    const Vec3 right{0.25f, 0, 0}, up{0, 0.25f, 0};
    struct Case {
        const char* what;
        Vec3 centre;
        bool inView;
    };
    const Case cases[] = {
        {"ahead", {0, 0, -1}, true},
        {"behind the eye", {0, 0, 1}, false},
        {"just above the view: its lower half reaches in", {0, 0.7f, -1}, true},
        {"far above the view", {0, 1.2f, -1}, false},
        {"beyond the right edge", {2.0f, 0, -1}, false},
        {"across the right edge", {1.1f, 0, -1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engine::gl::squareInView(proj, c.centre, right, up), c.inView);
    }
}

TEST(RenderQualityFeatures, EachLevelHasItsWorldFeatures) {
    struct Row {
        int level;
        bool shadows;
        int mapSize, samples;
        bool onObjects, glow, smooth;
    };
    const Row rows[] = {
        {0, false, 0, 0, false, false, false},
        {1, false, 0, 0, false, false, false},
        {2, true, 512, 1, false, false, false},
        {3, true, 1024, 4, true, true, false},
        {4, true, 1024, 4, true, true, true},
        {5, true, 1024, 4, true, true, false},
        {-3, false, 0, 0, false, false, false},
        {9, true, 1024, 4, true, true, false},  // clamped like setLevel
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        engine::QualityFeatures f = engine::QualitySettings::features(r.level);
        EXPECT_EQ(f.shadows, r.shadows);
        EXPECT_EQ(f.shadowMapSize, r.mapSize);
        EXPECT_EQ(f.shadowSamples, r.samples);
        EXPECT_EQ(f.shadowsOnObjects, r.onObjects);
        EXPECT_EQ(f.sunGlow, r.glow);
        EXPECT_EQ(f.smoothEdges, r.smooth);
        EXPECT_LE(f.shadowMapSize, 1024);
    }
}

// The software rasteriser is asked for one thread more than the cores the process may run on, and a
// count the user set stays.
TEST(RenderWindow, SoftwareRasteriserGetsOneThreadMoreThanTheProcessMayUseCores) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    const char* was = std::getenv("LP_NUM_THREADS");
    const std::string before = was ? was : "";
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    unsetenv("LP_NUM_THREADS");
    engine::tuneSoftwareRasteriser();
    const char* chosen = std::getenv("LP_NUM_THREADS");
    EXPECT_STREQ(chosen ? chosen : "(unset)", "2");
    setenv("LP_NUM_THREADS", "7", 1);
    engine::tuneSoftwareRasteriser();
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "7");
    sched_setaffinity(0, sizeof saved, &saved);
    if (was)
        setenv("LP_NUM_THREADS", before.c_str(), 1);
    else
        unsetenv("LP_NUM_THREADS");
}

TEST(RenderTextures, OversizedImagesAreHalvedToTheBudgetByAveraging) {
    ImageData big;
    big.width = 2048;
    big.height = 600;
    big.rgba.resize(size_t(big.width) * big.height * 4);
    // Columns alternate black and white: halving gives mid grey.
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            for (int c = 0; c < 4; ++c) big.rgba[(size_t(y) * big.width + x) * 4 + c] = (x & 1) ? 255 : 0;
    ImageData fitted = engine::shrinkToFit(big);
    EXPECT_EQ(fitted.width, 512);
    EXPECT_EQ(fitted.height, 150);
    ASSERT_EQ(fitted.rgba.size(), size_t(512) * 150 * 4);
    EXPECT_EQ(pixelAt(fitted, 100, 70).r, 128);
    // Images within the budget pass unchanged.
    ImageData small = engine::makeProceduralTexture("brick").image;
    EXPECT_EQ(engine::shrinkToFit(small).rgba, small.rgba);
    // A side of one survives halving.
    ImageData strip;
    strip.width = 1;
    strip.height = 1030;
    strip.rgba.assign(size_t(1030) * 4, 200);
    ImageData s = engine::shrinkToFit(strip);
    EXPECT_EQ(s.width, 1);
    EXPECT_EQ(s.height, 257);
    EXPECT_EQ(s.rgba[0], 200);
}

TEST(RenderBudgets, ShippedModelsKeepToTheirTriangleBudgets) {
    std::string here = __FILE__;
    std::ifstream in(here.substr(0, here.rfind("/tests/")) + "/assets/models/models.json");
    ASSERT_TRUE(in) << "no model manifest";
    nlohmann::json manifest = nlohmann::json::parse(in);
    ASSERT_FALSE(manifest.empty());
    for (auto& [name, m] : manifest.items()) {
        int budget = m.value("kind", "") == "bus"     ? engine::TriangleBudget::kBus
                     : name.rfind("building", 0) == 0 ? engine::TriangleBudget::kBuilding
                                                      : engine::TriangleBudget::kProp;
        EXPECT_LE(m.at("triangles").get<int>(), budget) << name;
    }
}

engine::gl::ShadowFit followView(Vec3 cameraAt) {
    engine::gl::ShadowFit fit;
    fit.towardsSun = Vec3{-0.4f, 0.75f, -0.5f}.normalized();
    fit.cameraPosition = cameraAt;
    fit.cameraRotation = engine::Quat::fromEuler({20, 30, 0});
    fit.distance = 40;
    fit.mapSize = 512;
    return fit;
}

TEST(RenderShadowBox, CoversTheNearViewAndStepsOnlyAfterTheCameraMovesAWay) {
    engine::gl::ShadowFit fit = followView({10, 7, -20});
    engine::gl::LightFrustum box = engine::gl::fitLightFrustum(fit);
    ASSERT_TRUE(box.valid);
    // Points the camera sees within the shadowed distance lie inside the box.
    Vec3 forward = fit.cameraRotation.rotate({0, 0, 1});
    for (float d : {1.0f, 17.0f, 39.0f})
        EXPECT_FALSE(box.sphereOutside(fit.cameraPosition + forward * d, 0)) << d;
    EXPECT_TRUE(box.sphereOutside(fit.cameraPosition + forward * 400.0f, 1));
    // A tall building behind the camera, towards the sun, still casts into it.
    EXPECT_FALSE(box.sphereOutside(fit.cameraPosition + fit.towardsSun * 60.0f, 5));
    EXPECT_LE(box.texelSize(), 0.2f);

    int steps = 0;
    for (int i = 1; i <= 40; ++i) {
        engine::gl::ShadowFit moved = followView({10 + 0.05f * float(i), 7, -20});
        engine::gl::LightFrustum next = engine::gl::fitLightFrustum(moved);
        if (!next.sameBoxAs(box)) ++steps;
        box = next;
    }
    // Two metres in small moves: the box keeps still between steps of a few metres.
    EXPECT_GE(steps, 0);
    EXPECT_LE(steps, 2);
    EXPECT_FALSE(engine::gl::fitLightFrustum(followView({60, 7, -20})).sameBoxAs(box));

    fit.towardsSun = {0.3f, -0.2f, 0.9f};  // below the horizon: nothing to shadow
    EXPECT_FALSE(engine::gl::fitLightFrustum(fit).valid);
}

TEST(RenderShadowRegions, ChangedCastersGiveTheTexelsToDrawAgain) {
    using engine::gl::CasterPose;
    using engine::gl::TexelRect;
    int meshA = 0, meshB = 0;
    auto pose = [](const void* mesh, float x, TexelRect r) {
        CasterPose p;
        p.mesh = mesh;
        p.pose[0] = x;
        p.pose[6] = 1;  // an unturned rotation
        p.rect = r;
        return p;
    };
    auto sorted = [](std::vector<CasterPose> v) {
        std::sort(v.begin(), v.end(), CasterPose::before);
        return v;
    };
    const CasterPose busHere = pose(&meshA, 0, {10, 10, 20, 20}), busOn = pose(&meshA, 1, {12, 10, 22, 20});
    const CasterPose block = pose(&meshB, 5, {40, 40, 60, 60}), car = pose(&meshB, 9, {100, 0, 110, 8});
    const CasterPose carOn = pose(&meshB, 10, {104, 0, 114, 8});
    struct Case {
        const char* what;
        std::vector<CasterPose> before, after;
        size_t maxRegions;
        std::vector<TexelRect> want;
    };
    const Case cases[] = {
        {"nothing changed", {busHere, block}, {block, busHere}, 4, {}},
        {"a caster moved: where it was and where it is, joined",
         {busHere, block},
         {busOn, block},
         4,
         {{10, 10, 22, 20}}},
        {"a caster left", {busHere, block}, {block}, 4, {{10, 10, 20, 20}}},
        {"a caster came", {block}, {block, busHere}, 4, {{10, 10, 20, 20}}},
        {"two copies in one place: one left", {block, block}, {block}, 4, {{40, 40, 60, 60}}},
        {"two apart stay apart", {busHere, car}, {busOn, carOn}, 4, {{10, 10, 22, 20}, {100, 0, 114, 8}}},
        {"too many are joined to fit", {busHere, car}, {busOn, carOn}, 1, {{10, 0, 114, 20}}},
        {"a caster that fell off the map", {pose(&meshA, 3, {})}, {}, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TexelRect> got =
            engine::gl::changedRegions(sorted(c.before), sorted(c.after), c.maxRegions);
        auto byCorner = [](const TexelRect& a, const TexelRect& b) { return a.x0 < b.x0; };
        std::sort(got.begin(), got.end(), byCorner);
        EXPECT_EQ(got, c.want);
    }
}

TEST(RenderShadowRegions, ASphereCoversItsTexelsWithOneToSpare) {
    engine::gl::LightFrustum box = engine::gl::fitLightFrustum(followView({0, 7, -20}));
    ASSERT_TRUE(box.valid);
    // The box's centre, seen along the light, is the map's middle.
    Vec3 middle = box.right * box.centre[0] + box.up * box.centre[1] + box.along * box.centre[2];
    float texel = box.texelSize(), r = 4 * texel;
    for (float offset : {0.0f, 0.37f, -2.5f}) {
        SCOPED_TRACE(offset);
        engine::gl::TexelRect t = box.texelRect(middle + box.right * (offset * texel), r);
        // Four texels either side of the centre and one to spare, give or take the rounding out.
        float u = 0.5f * float(box.mapSize) + offset;
        EXPECT_LE(float(t.x0), u - 5.0f);
        EXPECT_GE(float(t.x0), u - 6.01f);
        EXPECT_GE(float(t.x1), u + 5.0f);
        EXPECT_LE(float(t.x1), u + 6.01f);
        EXPECT_LE(float(t.y0), 0.5f * float(box.mapSize) - 5.0f);
        EXPECT_GE(float(t.y1), 0.5f * float(box.mapSize) + 5.0f);
    }
    // Towards the map's edge it is cut at the edge; past it nothing is left.
    engine::gl::TexelRect edge = box.texelRect(middle + box.right * box.halfSize, r);
    EXPECT_EQ(edge.x1, box.mapSize);
    EXPECT_TRUE(box.texelRect(middle + box.right * (box.halfSize + 10 * r), r).empty());
}

// ---------------------------------------------------------------- offscreen OpenGL

constexpr int kWidth = 320;
constexpr int kHeight = 180;

class RenderGl : public ::testing::Test, protected testing_support::OffscreenGl {
protected:
    // Pixels between black and white: what smoothing adds along an edge of a white box on black.
    static int greyPixels(const ImageData& img) {
        return countPixels(img, [](int r, int, int) { return r > 40 && r < 200; });
    }
    void SetUp() override {
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{"", 7});
        std::string why;
        if (!openWindow(kWidth, kHeight, &why)) GTEST_SKIP() << testing_support::kNoOffscreenContext << why;
        ASSERT_TRUE(startRenderer(*eng, &why)) << why;
    }
    void TearDown() override {
        ui.reset();
        closeOffscreen();
        eng.reset();
    }

    ImageData frame() { return drawFrame(*eng); }

    GameObject* camera(Vec3 pos, Vec3 euler = {}, Color clear = {0, 0, 0, 1}) {
        GameObject* g = eng->createObject("Camera");
        g->transform().setPosition(pos);
        g->transform().setEulerAngles(euler);
        auto* c = g->addComponent<engine::Camera>();
        c->clearColor = clear;
        return g;
    }
    // A sun shining along the given direction.
    GameObject* sun(Vec3 direction) {
        GameObject* g = eng->createObject("Sun");
        g->transform().lookAt(g->transform().position() + direction);
        g->addComponent<engine::Light>();
        return g;
    }
    GameObject* mesh(const char* name, const char* shape, Vec3 pos, Vec3 size, Color color,
                     const std::string& texture = "") {
        GameObject* g = eng->createObject(name);
        g->transform().setPosition(pos);
        auto* f = g->addComponent<engine::MeshFilter>();
        f->mesh = shape;
        f->size = size;
        auto* r = g->addComponent<engine::MeshRenderer>();
        r->setMaterial({name, color, texture});
        return g;
    }
    GameObject* canvas(int sortOrder = 0) {
        GameObject* g = eng->createObject("Canvas");
        g->addComponent<engine::Canvas>()->sortOrder = sortOrder;
        return g;
    }
    // An element at a fixed rect of the default 1280 x 720 canvas (a quarter of it on our 320 x 180).
    GameObject* element(GameObject* parent, const char* name, float x, float y, float w, float h) {
        GameObject* g = eng->createObject(name, parent);
        auto* rt = g->addComponent<engine::RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {0, 0};
        rt->offsetMin = {x, y};
        rt->offsetMax = {x + w, y + h};
        return g;
    }

    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<engine::UiSystem> ui;
};

TEST_F(RenderGl, OffscreenWindowHasTheAskedSize) {
    EXPECT_TRUE(window->offscreen());
    EXPECT_EQ(window->width(), kWidth);
    EXPECT_EQ(window->height(), kHeight);
    ImageData img = frame();
    EXPECT_EQ(img.width, kWidth);
    EXPECT_EQ(img.height, kHeight);
    EXPECT_EQ(img.rgba.size(), size_t(kWidth) * kHeight * 4);
}

TEST_F(RenderGl, WithoutCameraTheScreenIsClearedToTheDefaultColour) {
    ImageData img = frame();
    EXPECT_FALSE(renderer->stats().hadCamera);
    Rgb expect = toRgb(engine::Renderer::kNoCameraColor);
    EXPECT_EQ(countDiffering(img, expect, 0, 0, kWidth, kHeight, 3), 0);
}

TEST_F(RenderGl, SceneShowsGroundBusAndInterface) {
    Color sky{0.5f, 0.7f, 0.9f, 1};
    Color grass{0.2f, 0.7f, 0.2f, 1};
    Color bus{0.9f, 0.15f, 0.1f, 1};
    Color panel{0.1f, 0.2f, 0.95f, 1};
    camera({0, 2, -8}, {8, 0, 0}, sky);
    sun({0.3f, -1, 0.4f});
    mesh("Ground", "plane", {0, 0, 0}, {200, 1, 200}, grass);
    mesh("Bus", "box", {0, 1.5f, 4}, {3, 3, 3}, bus);
    GameObject* ui = canvas();
    element(ui, "Panel", 40, 40, 400, 160)->addComponent<engine::Image>()->color = panel;
    auto* label = element(ui, "Label", 40, 560, 1200, 120)->addComponent<engine::Text>();
    label->text = "STOPLINE";
    label->fontSize = 80;
    label->color = Color::white();

    ImageData img = frame();
    // Ground: the bottom middle of the screen, below the bus.
    Rgb ground = meanOf(img, 130, 170, 190, 178);
    EXPECT_GT(ground.g, ground.r + 40);
    EXPECT_GT(ground.g, ground.b + 40);
    // Sky: the top right, above the horizon and clear of the panel.
    Rgb top = meanOf(img, 250, 2, 318, 10);
    EXPECT_LT(distance(top, toRgb(sky)), 12);
    // Bus: the middle of the screen.
    Rgb middle = meanOf(img, 150, 70, 170, 90);
    EXPECT_GT(middle.r, middle.g + 80);
    EXPECT_GT(middle.r, middle.b + 80);
    // Panel: top left, drawn flat in its own colour (rows counted from the top).
    Rgb p = meanOf(img, 15, 15, 105, 45);
    EXPECT_LT(distance(p, toRgb(panel)), 8);
    // Label: white glyphs over the ground in the lower part.
    EXPECT_GT(countDiffering(img, ground, 10, 140, 310, 170, 120), 100);
    EXPECT_GT(renderer->stats().objects, 1);
    EXPECT_TRUE(renderer->stats().hadCamera);
}

TEST_F(RenderGl, BoxOnPlusXAppearsOnTheRight) {
    camera({0, 0, 0});
    mesh("Box", "box", {3, 0, 10}, {1, 1, 1}, Color::white());
    ImageData img = frame();
    int left = countDiffering(img, {0, 0, 0}, 0, 0, kWidth / 2, kHeight);
    int right = countDiffering(img, {0, 0, 0}, kWidth / 2, 0, kWidth, kHeight);
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 50);
}

TEST_F(RenderGl, CameraFacingPlusXSeesABoxOnPlusZToItsLeft) {
    camera({0, 0, 0}, {0, 90, 0});
    mesh("Box", "box", {10, 0, 3}, {1, 1, 1}, Color::white());
    ImageData img = frame();
    EXPECT_GT(countDiffering(img, {0, 0, 0}, 0, 0, kWidth / 2, kHeight), 50);
    EXPECT_EQ(countDiffering(img, {0, 0, 0}, kWidth / 2, 0, kWidth, kHeight), 0);
}

TEST_F(RenderGl, BoxAboveTheViewAppearsAtTheTop) {
    camera({0, 0, 0});
    mesh("Box", "box", {0, 3, 10}, {1, 1, 1}, Color::white());
    ImageData img = frame();
    EXPECT_GT(countDiffering(img, {0, 0, 0}, 0, 0, kWidth, kHeight / 2), 50);
    EXPECT_EQ(countDiffering(img, {0, 0, 0}, 0, kHeight / 2, kWidth, kHeight), 0);
}

TEST_F(RenderGl, FrontFacesAreKeptAndLitBySunBehindTheCamera) {
    camera({0, 0, -5});
    sun({0, 0, 1});  // shining the way the camera looks: onto the face it sees
    mesh("Box", "box", {0, 0, 0}, {2, 2, 2}, Color::white());
    ImageData img = frame();
    Rgb face = meanOf(img, 155, 85, 165, 95);
    // The near face, lit head-on; culling the wrong side would show the far face's unlit inside.
    EXPECT_GT(face.r, 230);
}

TEST_F(RenderGl, SideAwayFromTheSunIsDarker) {
    camera({0, 0, -5});
    sun({0, 0, -1});  // shining at the camera: the face it sees is in its own shade
    mesh("Box", "box", {0, 0, 0}, {2, 2, 2}, Color::white());
    ImageData img = frame();
    Rgb face = meanOf(img, 155, 85, 165, 95);
    EXPECT_GT(face.r, 60);  // ambient light still reaches it
    EXPECT_LT(face.r, 160);
}

TEST_F(RenderGl, TextRendersVisibleGlyphs) {
    GameObject* ui = canvas();
    auto* t = element(ui, "Label", 0, 0, 1280, 720)->addComponent<engine::Text>();
    t->text = "Stopline ğüşıöç İĞÜŞÖÇ";
    t->fontSize = 64;
    t->color = Color::white();
    t->alignment = engine::Text::Centre;
    ImageData img = frame();
    Rgb bg = toRgb(engine::Renderer::kNoCameraColor);
    EXPECT_GT(countDiffering(img, bg, 0, 0, kWidth, kHeight), 200);
    // Centred: ink on both sides of the middle, none in the margins.
    EXPECT_GT(countDiffering(img, bg, 0, 0, kWidth / 2, kHeight), 50);
    EXPECT_GT(countDiffering(img, bg, kWidth / 2, 0, kWidth, kHeight), 50);
    EXPECT_EQ(countDiffering(img, bg, 0, 0, kWidth, 60), 0);
}

// Ink of a single glyph drawn big in the middle of the screen: pixel count and its topmost row.
struct Ink {
    int pixels = 0;
    int top = kHeight;
};

class RenderGlyphs : public RenderGl {
protected:
    Ink inkOf(const std::string& s) {
        label->text = s;
        ImageData img = frame();
        Rgb bg = toRgb(engine::Renderer::kNoCameraColor);
        Ink ink;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (distance(pixelAt(img, x, y), bg) > 60) {
                    ink.pixels++;
                    ink.top = std::min(ink.top, y);
                }
        return ink;
    }
    void SetUp() override {
        RenderGl::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        GameObject* ui = canvas();
        label = element(ui, "Glyph", 0, 0, 1280, 720)->addComponent<engine::Text>();
        label->fontSize = 400;
        label->color = Color::white();
        label->alignment = engine::Text::Centre;
    }
    engine::Text* label = nullptr;
};

TEST_F(RenderGlyphs, TurkishLettersHaveTheirOwnShapes) {
    Ink i = inkOf("i"), dotless = inkOf("ı");
    EXPECT_GT(dotless.pixels, 0);
    EXPECT_GT(i.pixels, dotless.pixels);  // the dot
    Ink capital = inkOf("I"), dotted = inkOf("İ");
    EXPECT_GT(capital.pixels, 0);
    EXPECT_GT(dotted.pixels, capital.pixels);
    EXPECT_LT(dotted.top, capital.top);  // the dot sits above the stem
    Ink g = inkOf("g"), breve = inkOf("ğ");
    EXPECT_GT(breve.pixels, g.pixels);
    Ink s = inkOf("S"), cedilla = inkOf("Ş");
    EXPECT_GT(cedilla.pixels, s.pixels);
}

TEST_F(RenderGl, TextAlignmentMovesTheInk) {
    GameObject* ui = canvas();
    auto* t = element(ui, "Label", 0, 300, 1280, 120)->addComponent<engine::Text>();
    t->text = "Durak";
    t->fontSize = 60;
    t->color = Color::white();
    Rgb bg = toRgb(engine::Renderer::kNoCameraColor);
    auto inkIn = [&](int x0, int x1) {
        return countDiffering(renderer->readPixels(), bg, x0, 0, x1, kHeight);
    };
    t->alignment = engine::Text::Left;
    frame();
    EXPECT_GT(inkIn(0, 80), 20);
    EXPECT_EQ(inkIn(240, 320), 0);
    t->alignment = engine::Text::Right;
    frame();
    EXPECT_EQ(inkIn(0, 80), 0);
    EXPECT_GT(inkIn(240, 320), 20);
}

TEST_F(RenderGl, TextTexturesAreCachedByStringAndSize) {
    engine::gl::TextCache cache;
    std::string why;
    ASSERT_TRUE(cache.init(&why)) << why;
    EXPECT_FALSE(cache.fontFile().empty());
    const engine::gl::TextImage* a = cache.get("Merhaba", 24, 0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->width, 0);
    EXPECT_GT(a->height, 0);
    unsigned id = a->texture;
    EXPECT_EQ(cache.get("Merhaba", 24, 0, 0)->texture, id);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_NE(cache.get("Merhaba", 30, 0, 0)->texture, id);
    EXPECT_NE(cache.get("Merhaba!", 24, 0, 0)->texture, id);
    EXPECT_NE(cache.get("Merhaba", 24, 80, 0)->texture, id);
    EXPECT_EQ(cache.size(), 4u);
    EXPECT_EQ(cache.get("", 24, 0, 0), nullptr);
}

// The texture holds only coverage: the colour comes with the quad, for texts of any colour.
TEST_F(RenderGl, TextsShowTheColoursOfTheirOwn) {
    GameObject* ui = canvas();
    auto* red = element(ui, "Red", 0, 0, 640, 720)->addComponent<engine::Text>();
    auto* green = element(ui, "Green", 640, 0, 640, 720)->addComponent<engine::Text>();
    for (engine::Text* t : {red, green}) {
        t->text = "HH";
        t->fontSize = 200;
        t->alignment = engine::Text::Centre;
    }
    red->color = {1.0f, 0.1f, 0.1f, 1};
    green->color = {0.1f, 0.9f, 0.2f, 1};
    ImageData img = frame();
    Rgb bg = toRgb(engine::Renderer::kNoCameraColor);
    auto inkOf = [&](int x0, int x1) {
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb p = pixelAt(img, x, y);
                if (distance(p, bg) < 150) continue;  // solid ink only, not the glyphs' soft edges
                r += p.r, g += p.g, b += p.b, ++n;
            }
        return n > 0 ? Rgb{int(r / n), int(g / n), int(b / n)} : Rgb{-1, -1, -1};
    };
    Rgb left = inkOf(0, kWidth / 2), right = inkOf(kWidth / 2, kWidth);
    EXPECT_LT(distance(left, toRgb(red->color)), 40);
    EXPECT_LT(distance(right, toRgb(green->color)), 40);
}

TEST_F(RenderGl, TextTexturesNoLongerDrawnAreFreed) {
    engine::gl::TextCache cache;
    std::string why;
    ASSERT_TRUE(cache.init(&why)) << why;
    cache.get("00:59", 24, 0, 0);
    cache.get("kept", 24, 0, 0);
    for (int f = 0; f < 300; ++f) {
        cache.get("kept", 24, 0, 0);
        cache.endFrame();
    }
    EXPECT_EQ(cache.size(), 1u);
    ASSERT_NE(cache.get("kept", 24, 0, 0), nullptr);
}

TEST_F(RenderGl, WrappedTextGrowsDownwards) {
    engine::gl::TextCache cache;
    std::string why;
    ASSERT_TRUE(cache.init(&why)) << why;
    const auto* one = cache.get("bir iki üç dört beş altı", 24, 0, 0);
    const auto* wrapped = cache.get("bir iki üç dört beş altı", 24, 80, 0);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_GT(wrapped->height, one->height);
    EXPECT_LT(wrapped->width, one->width);
}

TEST_F(RenderGl, QualityZeroDrawsAtHalfResolutionAndStillShowsTheScene) {
    camera({0, 0, -5}, {}, {0, 0, 0, 1});
    sun({0, 0, 1});
    mesh("Bus", "box", {0, 0, 0}, {3, 2, 2}, {1, 0.2f, 0.1f, 1});
    engine::QualitySettings::setLevel(0);
    ImageData img = frame();
    EXPECT_EQ(renderer->stats().quality, 0);
    EXPECT_EQ(renderer->stats().sceneWidth, kWidth / 2);
    EXPECT_EQ(renderer->stats().sceneHeight, kHeight / 2);
    Rgb middle = meanOf(img, 150, 80, 170, 100);
    EXPECT_GT(middle.r, 200);
    EXPECT_LT(middle.g, 90);
    EXPECT_EQ(countDiffering(img, {0, 0, 0}, 0, 0, 40, kHeight), 0);
}

TEST_F(RenderGl, QualityTwoDrawsAtFullResolution) {
    camera({0, 0, -5});
    mesh("Bus", "box", {0, 0, 0}, {3, 2, 2}, {1, 0.2f, 0.1f, 1});
    frame();
    EXPECT_EQ(renderer->stats().quality, 2);
    EXPECT_EQ(renderer->stats().sceneWidth, kWidth);
}

TEST_F(RenderGl, OverrideWinsOverTheSetting) {
    camera({0, 0, -5});
    renderer->setQualityOverride(1);
    frame();
    EXPECT_EQ(renderer->stats().quality, 1);
    EXPECT_EQ(renderer->stats().sceneWidth, kWidth * 3 / 4);
    renderer->setQualityOverride(-1);
    frame();
    EXPECT_EQ(renderer->stats().quality, 2);
}

TEST_F(RenderGl, SmoothingSoftensAHardEdge) {
    camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    sun({0, 0, 1});
    // A box turned on its roll axis: slanted edges against black.
    GameObject* b = mesh("Box", "box", {0, 0, 0}, {2, 2, 2}, Color::white());
    b->transform().setEulerAngles({0, 0, 20});
    int hard = greyPixels(frame());
    engine::QualitySettings::setLevel(4);
    int smooth = greyPixels(frame());
    EXPECT_GT(smooth, hard + 20);
}

// Which full-screen passes each level pays for: the world's resolution, the edge smoothing and the
// lens dirt, the latter only while the camera's effect is on.
TEST_F(RenderGl, EachQualityRunsItsOwnPostPasses) {
    GameObject* cam = camera({0, 0, -5});
    auto* dirt = cam->addComponent<engine::LensDirt>();
    mesh("Box", "box", {0, 0, 0}, {2, 2, 2}, Color::white());
    struct Case {
        int quality;
        bool dirtOn;
        int sceneWidth;
        bool offscreen, smoothed, dirty;
    };
    // The dirt is blended over the window: level 5 draws the world straight there, like 2 and 3.
    const Case cases[] = {{0, true, kWidth / 2, true, false, false}, {1, true, kWidth * 3 / 4, true, false, false},
                          {2, true, kWidth, false, false, false},    {3, true, kWidth, false, false, false},
                          {4, true, kWidth, true, true, false},      {5, true, kWidth, false, false, true},
                          {5, false, kWidth, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.quality) + (c.dirtOn ? " dirt on" : " dirt off"));
        dirt->setEnabled(c.dirtOn);
        engine::QualitySettings::setLevel(c.quality);
        frame();
        const engine::RenderStats& s = renderer->stats();
        EXPECT_EQ(s.quality, c.quality);
        EXPECT_EQ(s.sceneWidth, c.sceneWidth);
        EXPECT_EQ(s.offscreen, c.offscreen);
        EXPECT_EQ(s.smoothedEdges, c.smoothed);
        EXPECT_EQ(s.lensDirt, c.dirty);
    }
}

// Edges along the rows and columns have no steps to hide: smoothing leaves them as sharp as they were,
// while a slanted one gains in-between pixels.
TEST_F(RenderGl, SmoothingLeavesStraightEdgesSharp) {
    camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    sun({0, 0, 1});
    GameObject* b = mesh("Box", "box", {0, 0, 0}, {2, 2, 2}, Color::white());
    ImageData hard = frame();
    ASSERT_GT(countDiffering(hard, {0, 0, 0}, 0, 0, kWidth, kHeight), 1000);  // the box is in view
    engine::QualitySettings::setLevel(4);
    ImageData smooth = frame();
    EXPECT_LE(greyPixels(smooth), greyPixels(hard) + 8);
    // The inside of the box is untouched.
    EXPECT_EQ(distance(pixelAt(smooth, kWidth / 2, kHeight / 2), pixelAt(hard, kWidth / 2, kHeight / 2)), 0);
    b->transform().setEulerAngles({0, 0, 20});
    engine::QualitySettings::setLevel(2);
    int slantedHard = greyPixels(frame());
    engine::QualitySettings::setLevel(4);
    EXPECT_GT(greyPixels(frame()), slantedHard + 20);
}

// The smoothing reads its source unfiltered; what it sets for that must not stay behind for the next
// frame's world, whose textures are filtered, nor for the copy that scales the picture up at the lower
// levels.
TEST_F(RenderGl, SmoothedFrameLeavesTheNextFramesFilteringAlone) {
    camera({0, 1.5f, -4}, {25, 0, 0}, {0.5f, 0.7f, 0.9f, 1});
    sun({0.3f, -1, 0.4f});
    mesh("Ground", "plane", {0, 0, 0}, {60, 1, 60}, Color::white(), "grass");
    for (int q : {4, 1}) {
        SCOPED_TRACE("quality " + std::to_string(q));
        engine::QualitySettings::setLevel(q == 4 ? 2 : q);
        frame();
        engine::QualitySettings::setLevel(q);
        ImageData fresh = frame();
        engine::QualitySettings::setLevel(4);
        frame();
        engine::QualitySettings::setLevel(q);
        EXPECT_EQ(frame().rgba, fresh.rgba);
    }
}

TEST_F(RenderGl, ShadowsFallOnTheGroundFromQualityTwoUp) {
    camera({0, 6, -10}, {30, 0, 0}, {0.5f, 0.7f, 0.9f, 1});
    sun({0, -1, 0});  // overhead: the shadow lies right under the box
    mesh("Ground", "plane", {0, 0, 0}, {100, 1, 100}, {0.8f, 0.8f, 0.8f, 1});
    mesh("Box", "box", {0, 3, 0}, {2, 0.5f, 2}, {1, 0, 0, 1});
    // The ground under the box, seen past its front edge, is near the middle of the screen.
    auto underBox = [](const ImageData& img) { return meanOf(img, 150, 86, 170, 96); };
    auto nearGround = [](const ImageData& img) { return meanOf(img, 5, 165, 25, 178); };
    engine::QualitySettings::setLevel(1);
    ImageData flat = frame();
    EXPECT_FALSE(renderer->stats().shadowMapDrawn);
    for (int q = 2; q < engine::QualitySettings::count(); ++q) {
        SCOPED_TRACE(q);
        engine::QualitySettings::setLevel(q);
        ImageData shaded = frame();
        EXPECT_LT(underBox(shaded).r + 40, underBox(flat).r);
        // Quality 1 draws at a lower resolution; open ground looks the same either way.
        EXPECT_LT(distance(nearGround(shaded), nearGround(flat)), 10);
    }
}

// The direction arrow rides under the camera, ahead of the view: it is part of the view and throws no
// shadow on the road below, while the same box standing in the street does.
TEST_F(RenderGl, WhatTheCameraCarriesThrowsNoShadow) {
    GameObject* cam = camera({0, 6, -10}, {30, 0, 0}, {0.5f, 0.7f, 0.9f, 1});
    sun({0, -1, 0});
    engine::QualitySettings::setLevel(2);
    mesh("Ground", "plane", {0, 0, 0}, {100, 1, 100}, {0.8f, 0.8f, 0.8f, 1});
    GameObject* arrow = mesh("arrow", "box", {0, 3, 0}, {2, 0.5f, 2}, {1, 0, 0, 1});
    frame();
    EXPECT_EQ(renderer->stats().shadowCasters, 1);
    arrow->setParent(cam, true);
    frame();
    EXPECT_EQ(renderer->stats().shadowCasters, 0);
}

TEST_F(RenderGl, ShadowMapIsDrawnAgainOnlyWhenSomethingInItMoves) {
    GameObject* cam = camera({0, 6, -12}, {25, 0, 0});
    sun({0.3f, -1, 0.4f});
    mesh("Ground", "plane", {0, 0, 0}, {200, 1, 200}, {0.8f, 0.8f, 0.8f, 1});
    GameObject* bus = mesh("Bus", "box", {0, 1.5f, 4}, {2.5f, 3, 10}, {1, 0.8f, 0.1f, 1});
    mesh("Block", "box", {-12, 5, 10}, {8, 10, 8}, {0.6f, 0.5f, 0.4f, 1});
    auto drawsOver = [&](int frames) {
        int n = 0;
        for (int i = 0; i < frames; ++i) {
            frame();
            const engine::RenderStats& s = renderer->stats();
            n += s.shadowMapDrawn ? 1 : 0;
            // Casters are drawn only on the frames that draw the map.
            EXPECT_EQ(s.shadowDrawCalls > 0, s.shadowMapDrawn && s.shadowCasters > 0);
        }
        return n;
    };
    EXPECT_EQ(drawsOver(5), 1);                     // the first frame; nothing has moved since
    EXPECT_EQ(renderer->stats().shadowCasters, 2);  // the ground throws none
    EXPECT_EQ(renderer->stats().shadowDrawCalls, 0);
    bus->transform().setPosition({0, 1.5f, 4.5f});
    EXPECT_EQ(drawsOver(3), 1);
    bus->transform().setEulerAngles({0, 10, 0});
    EXPECT_EQ(drawsOver(3), 1);
    // A caster far outside the box moving changes nothing in the map.
    GameObject* far = mesh("FarAway", "box", {900, 1, 900}, {1, 1, 1}, Color::white());
    EXPECT_EQ(drawsOver(1), 0);
    far->transform().setPosition({905, 1, 900});
    EXPECT_EQ(drawsOver(2), 0);
    // A few centimetres of camera movement keep the box; a long way moves it.
    cam->transform().setPosition({0.05f, 6, -12});
    EXPECT_EQ(drawsOver(2), 0);
    cam->transform().setPosition({0, 6, 40});
    EXPECT_EQ(drawsOver(2), 1);
    // Quality 1 has no shadows at all.
    engine::QualitySettings::setLevel(1);
    bus->transform().setPosition({0, 1.5f, 8});
    EXPECT_EQ(drawsOver(2), 0);
}

// A caster that moves or leaves redraws only its patch of the map, and the frame is the same as one
// whose whole map is drawn afresh: its old shadow gone, the shadows of what stands near it kept.
TEST_F(RenderGl, MovedCastersRedrawTheirPatchOfTheShadowMapAndLeaveTheRestAsAWholeDrawing) {
    camera({0, 8, -14}, {30, 0, 0});
    sun(Vec3{0.5f, -1, 0.3f}.normalized());
    engine::QualitySettings::setLevel(2);
    mesh("Ground", "plane", {0, 0, 0}, {200, 1, 200}, {0.8f, 0.8f, 0.8f, 1});
    // The block stands beside the bus towards the sun: the bus drives through the block's shadow.
    GameObject* bus = mesh("Bus", "box", {-2, 1.5f, 2}, {2.5f, 3, 8}, {1, 0.8f, 0.1f, 1});
    mesh("Block", "box", {-7, 4, 0}, {4, 8, 4}, {0.6f, 0.5f, 0.4f, 1});
    mesh("Kiosk", "box", {9, 1, 6}, {1, 2, 1}, {0.3f, 0.6f, 0.3f, 1});
    const long wholeMap = 512L * 512L;
    // Drawn afresh: a new map (another level's size, then this one's again) is drawn whole.
    auto afresh = [&] {
        engine::QualitySettings::setLevel(3);
        frame();
        engine::QualitySettings::setLevel(2);
        ImageData img = frame();
        EXPECT_EQ(renderer->stats().shadowTexelsDrawn, wholeMap);
        return img;
    };
    auto differing = [](const ImageData& a, const ImageData& b) {
        int n = 0;
        for (size_t i = 0; i < a.rgba.size(); i += 4)
            n += std::memcmp(&a.rgba[i], &b.rgba[i], 3) != 0 ? 1 : 0;
        return n;
    };
    ImageData start = frame();
    EXPECT_EQ(renderer->stats().shadowTexelsDrawn, wholeMap);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"the bus drives on",
         [&] {
             bus->transform().setPosition({-2, 1.5f, 3});
         }},
        {"and turns",
         [&] {
             bus->transform().setEulerAngles({0, 25, 0});
         }},
        {"and leaves", [&] { bus->setActive(false); }},
        {"and comes back", [&] { bus->setActive(true); }},
    };
    ImageData previous = start;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ImageData patched = frame();
        const engine::RenderStats& s = renderer->stats();
        EXPECT_TRUE(s.shadowMapDrawn);
        EXPECT_GT(s.shadowTexelsDrawn, 0);
        EXPECT_LT(s.shadowTexelsDrawn, wholeMap / 8);
        EXPECT_GT(differing(patched, previous), 50);  // the shadow did move
        EXPECT_EQ(differing(patched, afresh()), 0);
        previous = patched;
    }
}

// A model batch's copy outside the view still throws its shadow into it: a tall block just behind the
// camera shades the street ahead of it.
TEST_F(RenderGl, BatchedSceneryBehindTheCameraShadesTheStreetAhead) {
    camera({0, 6, -10}, {30, 0, 0}, {0.5f, 0.7f, 0.9f, 1});
    sun(Vec3{0, -1, 2}.normalized());  // low, from behind the camera: long shadows forward
    mesh("Ground", "plane", {0, 0, 0}, {200, 1, 200}, {0.8f, 0.8f, 0.8f, 1});
    auto nearGround = [](const ImageData& img) { return meanOf(img, 150, 165, 170, 178); };
    ImageData open = frame();
    GameObject* block = eng->createObject("Block");
    auto* batch = block->addComponent<engine::ModelBatch>();
    // No such file: each copy is drawn as a placeholder box of this size.
    batch->models = {"models/no_such_block.glb"};
    batch->placeholderSize = {2, 8, 2};
    batch->instances = {{0, {0, 0, -20}, 0, {1, 1, 1}}};
    ImageData shaded = frame();
    EXPECT_EQ(renderer->stats().batchInstances, 0);  // not in view
    EXPECT_EQ(renderer->stats().objects, 1);         // the view draws the ground alone
    EXPECT_EQ(renderer->stats().shadowCasters, 1);
    EXPECT_LT(nearGround(shaded).r + 40, nearGround(open).r);
}

TEST_F(RenderGl, ObjectsReceiveShadowsFromQualityThreeAndTheGroundFromTwo) {
    camera({0, 4, -10}, {10, 0, 0});
    sun({0, -1, 0});
    mesh("Ground", "plane", {0, 0, 0}, {100, 1, 100}, {0.8f, 0.8f, 0.8f, 1});
    mesh("Roof", "box", {0, 6, 2}, {6, 0.3f, 6}, {0.2f, 0.2f, 0.2f, 1});
    // A white box under the roof, its top face in the roof's shadow: seen from above, it darkens only
    // where objects receive shadows.
    mesh("Crate", "box", {0, 1, 2}, {3, 2, 3}, Color::white());
    auto crateTop = [](const ImageData& img) { return meanOf(img, 150, 88, 170, 91); };
    ImageData q2 = frame();
    engine::QualitySettings::setLevel(3);
    ImageData q3 = frame();
    EXPECT_LT(crateTop(q3).r + 40, crateTop(q2).r);
}

// A surface wholly past the shadows' fade is in full sun at every pixel: it is drawn by the program
// without the shadow lookup, in a draw of its own, and looks as it would with the lookup.
TEST_F(RenderGl, AnObjectPastTheShadowsFadeIsDrawnWithoutTheLookup) {
    camera({0, 2, 0});
    sun({0.3f, -1, 0.2f});
    engine::QualitySettings::setLevel(3);
    mesh("Near", "box", {-2, 1, 15}, {2, 2, 2}, {0.9f, 0.5f, 0.2f, 1});
    GameObject* far = mesh("Far", "box", {2, 1, 20}, {2, 2, 2}, {0.9f, 0.5f, 0.2f, 1});
    frame();
    EXPECT_EQ(renderer->stats().drawCalls, 1) << "both within the shadows' reach: one instanced draw";
    far->transform().setPosition({6, 3, 80});
    ImageData img = frame();
    EXPECT_EQ(renderer->stats().drawCalls, 2) << "the far box in a draw without the lookup";
    EXPECT_EQ(renderer->stats().objects, 2);
    // Still drawn, lit as the near one's faces are.
    EXPECT_GT(countPixels(img, [](int r, int g, int b) { return r > 120 && g > 60 && b < 90 && r > b + 60; }), 0);
}

TEST_F(RenderGl, SurfaceTexturesAreUploadedWithMipmaps) {
    ImageData img = engine::makeProceduralTexture("asphalt").image;
    ASSERT_EQ(img.width, 256);
    engine::gl::Texture mipmapped(img, true), flat(img, false);
    auto levelWidth = [](const engine::gl::Texture& t, int level) {
        GLint w = -1;
        glBindTexture(GL_TEXTURE_2D, t.id());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        return w;
    };
    // 256, 128, ... 1: nine levels.
    EXPECT_EQ(levelWidth(mipmapped, 1), 128);
    EXPECT_EQ(levelWidth(mipmapped, 8), 1);
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(levelWidth(flat, 1), 0);
    // Over the budget, the upload is shrunk first.
    ImageData big;
    big.width = big.height = 1024;
    big.rgba.assign(size_t(1024) * 1024 * 4, 90);
    engine::gl::Texture shrunk(big, true);
    EXPECT_EQ(shrunk.width(), engine::kMaxTextureSide);
    EXPECT_EQ(levelWidth(shrunk, 0), engine::kMaxTextureSide);
}

TEST_F(RenderGl, SkyRunsFromPaleHorizonToDeeperZenithWithTheSunInIt) {
    GameObject* cam = camera({0, 1.5f, 0}, {-30, 0, 0});  // looking 30 degrees up
    auto* c = cam->getComponent<engine::Camera>();
    c->sky = true;
    c->skyHorizon = {0.9f, 0.9f, 0.9f, 1};
    c->skyZenith = {0.1f, 0.3f, 0.8f, 1};
    sun({0, -0.5f, -1});  // the sun ahead, about 27 degrees up: near the middle of the view
    mesh("Ground", "plane", {0, 0, 0}, {400, 1, 400}, {0.3f, 0.5f, 0.3f, 1});
    ImageData img = frame();
    Rgb top = meanOf(img, 0, 0, 40, 6), low = meanOf(img, 0, kHeight - 30, 40, kHeight - 24);
    EXPECT_LT(top.r + 40, low.r) << "the zenith side is deeper";
    EXPECT_GT(top.b, top.r + 30);
    // The sun: bright near the centre of the view, brighter than the sky beside it.
    Rgb disc = meanOf(img, 158, 97, 162, 101);
    Rgb beside = meanOf(img, 100, 97, 104, 101);
    EXPECT_GT(disc.r + disc.g + disc.b, beside.r + beside.g + beside.b + 100);
    EXPECT_TRUE(renderer->stats().sunDrawn);
    // Turned away from it, the sun is left out, and the sky looks the same either way.
    cam->transform().setEulerAngles({-30, 180, 0});
    ImageData away = frame();
    EXPECT_FALSE(renderer->stats().sunDrawn);
    EXPECT_LT(distance(meanOf(away, 0, 0, 40, 6), top), 6);
    cam->transform().setEulerAngles({-30, 0, 0});
    frame();
    EXPECT_TRUE(renderer->stats().sunDrawn);
    // Without a sky the clear colour fills the same pixels.
    c->sky = false;
    c->clearColor = {0.2f, 0.2f, 0.2f, 1};
    EXPECT_LT(distance(meanOf(frame(), 0, 0, 40, 6), {51, 51, 51}), 6);
}

TEST_F(RenderGl, FogFadesDistanceIntoTheHorizonAndNothingIsDrawnPastIt) {
    GameObject* cam = camera({0, 1, 0});
    auto* c = cam->getComponent<engine::Camera>();
    c->sky = true;
    c->skyHorizon = {0.8f, 0.85f, 0.9f, 1};
    c->fogStart = 10;
    c->fogEnd = 60;
    sun({0, 0, 1});
    GameObject* box = mesh("Box", "box", {0, 1, 5}, {2, 2, 2}, {0.1f, 0.1f, 0.1f, 1});
    Rgb horizon = toRgb(c->skyHorizon);
    auto centre = [](const ImageData& img) { return meanOf(img, 157, 87, 163, 93); };
    Rgb nearBox = centre(frame());
    EXPECT_GT(distance(nearBox, horizon), 400);  // before the fog: its own dark colour
    box->transform().setPosition({0, 1, 35});    // half way into the fog
    Rgb halfway = centre(frame());
    EXPECT_GT(halfway.r, nearBox.r + 60);
    EXPECT_GT(distance(halfway, horizon), 60);
    box->transform().setPosition({0, 1, 59});  // all but gone
    EXPECT_LT(distance(centre(frame()), horizon), 30);
    box->transform().setPosition({0, 1, 80});  // past the fog's end: culled, the far clip came in
    frame();
    EXPECT_EQ(renderer->stats().objects, 0);
    EXPECT_EQ(renderer->stats().culled, 1);
    c->fogEnd = 0;  // no fog: the camera's own far clip holds again
    frame();
    EXPECT_EQ(renderer->stats().objects, 1);
}

TEST_F(RenderGl, QualityFiveShowsLensDirtOnlyWhenTheCameraHasItEnabled) {
    GameObject* cam = camera({0, 0, -5}, {}, {0.6f, 0.6f, 0.6f, 1});
    auto* dirt = cam->addComponent<engine::LensDirt>();
    dirt->setEnabled(false);
    mesh("Bus", "box", {0, 0, 0}, {3, 2, 2}, {1, 0.2f, 0.1f, 1});
    engine::QualitySettings::setLevel(5);
    ImageData clean = frame();
    dirt->setEnabled(true);
    ImageData dirty = frame();
    EXPECT_EQ(renderer->stats().quality, 5);
    int changed = 0, brighter = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgb a = pixelAt(clean, x, y), b = pixelAt(dirty, x, y);
            if (distance(a, b) > 6) ++changed;
            if (b.r + b.g + b.b > a.r + a.g + a.b) ++brighter;
        }
    EXPECT_GT(changed, 500);
    EXPECT_GT(brighter, changed / 2);
    // The scene still shows through.
    Rgb middle = meanOf(dirty, 150, 80, 170, 100);
    EXPECT_GT(middle.r, middle.g + 60);
}

// The dirt's pass draws only the cells with dirt in them: the picture must come out as a pass over the
// whole screen would leave it, pixel for pixel: grey * (1 + strength * tint * the dirt filtered up).
TEST_F(RenderGl, LensDirtDrawnOverItsCellsBrightensAsAWholeScreenPassWould) {
    GameObject* cam = camera({0, 0, -5}, {}, {0.6f, 0.6f, 0.6f, 1});
    cam->addComponent<engine::LensDirt>();
    engine::QualitySettings::setLevel(5);
    ImageData img = frame();
    ASSERT_TRUE(renderer->stats().lensDirt);
    const ImageData dirt = engine::makeProceduralTexture("lens_dirt").image;
    auto red = [&](int x, int y) {
        x = std::clamp(x, 0, dirt.width - 1);
        y = std::clamp(y, 0, dirt.height - 1);
        return float(dirt.rgba[(size_t(y) * size_t(dirt.width) + size_t(x)) * 4]);
    };
    // The dirt as the texture unit filters it up: bilinear at each pixel's centre, rows from the bottom.
    auto filtered = [&](int x, int yFromBottom) {
        float u = (float(x) + 0.5f) * float(dirt.width) / float(kWidth) - 0.5f;
        float v = (float(yFromBottom) + 0.5f) * float(dirt.height) / float(kHeight) - 0.5f;
        int x0 = int(std::floor(u)), y0 = int(std::floor(v));
        float fx = u - float(x0), fy = v - float(y0);
        float top = red(x0, y0) + (red(x0 + 1, y0) - red(x0, y0)) * fx;
        float bottom = red(x0, y0 + 1) + (red(x0 + 1, y0 + 1) - red(x0, y0 + 1)) * fx;
        return std::round(top + (bottom - top) * fy);
    };
    const float strength = 0.45f * engine::gl::PostPass::kDirtTint[1];
    int brightened = 0, wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            float want = 153.0f * (1.0f + strength * filtered(x, kHeight - 1 - y) / 255.0f);
            int got = pixelAt(img, x, y).g;
            if (got > 155) ++brightened;
            if (std::abs(float(got) - want) > 2.0f) ++wrong;
        }
    EXPECT_GT(brightened, kWidth * kHeight / 5);
    EXPECT_EQ(wrong, 0);
    // Cells without dirt are left out of the pass: on the game's screen its quads cover well under the
    // whole of it.
    constexpr int kScreenW = 1280, kScreenH = 720;
    std::vector<float> quads = engine::gl::dirtCells(dirt, kScreenW, kScreenH);
    ASSERT_EQ(quads.size() % 12, 0u);
    double covered = 0;
    for (size_t q = 0; q < quads.size(); q += 12)
        covered += (quads[q + 2] - quads[q]) * 0.5 * kScreenW * (quads[q + 5] - quads[q + 1]) * 0.5 * kScreenH;
    EXPECT_LT(covered, 0.7 * kScreenW * kScreenH);
    EXPECT_GT(covered, 0.2 * kScreenW * kScreenH);
}

// In the first frames after a scene switch the driver compiles a program variant inside nearly every
// draw call, with megabytes of scratch freed again: each draw then hands the freed heap back, so the
// holes one compile leaves are not kept resident under the next. Later frames leave that to the end of
// the frame.
TEST(RenderMemory, ADrawHandsTheFreedHeapBackOnlyWhileAskedTo) {
    if (!kPlainHeap || engine::residentBytes() == 0)
        GTEST_SKIP() << "needs the C library's heap and a resident size to read";
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        auto pin = leaveA32MegabyteHole();
        const size_t before = engine::residentBytes();
        engine::gl::setReturnMemoryAfterDraws(on);
        engine::gl::drawn();
        const size_t after = engine::residentBytes();
        if (on)
            EXPECT_LT(after + 16 * 1024 * 1024, before) << "resident " << before << " before, " << after << " after";
        else
            EXPECT_GT(after + 8 * 1024 * 1024, before) << "resident " << before << " before, " << after << " after";
    }
    engine::gl::setReturnMemoryAfterDraws(false);
}

TEST_F(RenderGl, TheFirstThreeFramesAfterASceneSwitchHandMemoryBackAfterEachDraw) {
    camera({0, 0, -5});
    mesh("Bus", "box", {0, 0, 0}, {3, 2, 2}, {1, 0.2f, 0.1f, 1});
    // After every draw call of the shadow map, the world and the interface: as many returns as draws.
    auto everyDraw = [&] {
        const engine::RenderStats& s = renderer->stats();
        return s.memoryReturns > 0 && s.memoryReturns == s.drawCalls + s.shadowDrawCalls + s.interfaceDrawCalls;
    };
    std::vector<bool> returned;
    for (int f = 0; f < 5; ++f) {
        frame();
        SCOPED_TRACE(f);
        if (f < 3) {
            EXPECT_TRUE(everyDraw()) << renderer->stats().memoryReturns;
        }
        // Where the driver compiles with LLVM, the compiler's code (tens of megabytes once it has
        // run) is out of the process again after the frame's last draw.
        if (f == 0) {
            const long compilerKb = residentCodeKb("libLLVM");
            if (compilerKb >= 0) {
                EXPECT_LT(compilerKb, 4 * 1024) << "kB of the compiler's code resident";
            }
        }
        returned.push_back(renderer->stats().memoryReturns > 0);
    }
    EXPECT_EQ(returned, (std::vector<bool>{true, true, true, false, false}));
    // A later frame with new state (the next quality's programs) compiles again: it hands memory back
    // once, at its end, and the compiler's code is out again; the frame after it compiles nothing.
    engine::QualitySettings::setLevel(3);
    frame();
    EXPECT_EQ(renderer->stats().memoryReturns, 1);
    if (const long compilerKb = residentCodeKb("libLLVM"); compilerKb >= 0) {
        EXPECT_LT(compilerKb, 4 * 1024) << "kB of the compiler's code resident";
    }
    frame();
    EXPECT_EQ(renderer->stats().memoryReturns, 0);
    eng->activateScene(std::make_unique<engine::Scene>("Next"));
    camera({0, 0, -5});
    mesh("Stop", "box", {0, 0, 0}, {1, 2, 1}, {1, 0.8f, 0.1f, 1});
    frame();
    EXPECT_TRUE(everyDraw()) << renderer->stats().memoryReturns;
}

TEST_F(RenderGl, LensDirtNeedsQualityFive) {
    GameObject* cam = camera({0, 0, -5}, {}, {0.6f, 0.6f, 0.6f, 1});
    engine::QualitySettings::setLevel(4);
    ImageData without = frame();
    cam->addComponent<engine::LensDirt>();
    ImageData with = frame();
    EXPECT_EQ(without.rgba, with.rgba);
}

TEST_F(RenderGl, ManyBoxesOfOneMaterialTakeOneDrawCall) {
    camera({0, 10, -30}, {20, 0, 0});
    for (int i = 0; i < 300; ++i) {
        Color c = (i % 3 == 0) ? Color{1, 0, 0, 1} : (i % 3 == 1 ? Color{0, 1, 0, 1} : Color{0, 0, 1, 1});
        mesh("Box", "box", {float(i % 20) * 2 - 20, 0.5f, float(i / 20) * 2}, {1, 1, 1}, c);
    }
    frame();
    EXPECT_EQ(renderer->stats().objects, 300);
    EXPECT_EQ(renderer->stats().drawCalls, 1);
    mesh("Ground", "plane", {0, 0, 0}, {100, 1, 100}, {0.3f, 0.6f, 0.3f, 1}, "grass");
    mesh("Pole", "cylinder", {0, 1, 0}, {0.2f, 2, 0.2f}, Color::white());
    frame();
    EXPECT_EQ(renderer->stats().drawCalls, 3);
}

TEST_F(RenderGl, ObjectsOutsideTheViewAreCulled) {
    camera({0, 0, 0});
    mesh("Ahead", "box", {0, 0, 10}, {1, 1, 1}, Color::white());
    mesh("Behind", "box", {0, 0, -10}, {1, 1, 1}, Color::white());
    mesh("FarAway", "box", {0, 0, 5000}, {1, 1, 1}, Color::white());
    frame();
    EXPECT_EQ(renderer->stats().objects, 1);
    EXPECT_EQ(renderer->stats().culled, 2);
}

TEST_F(RenderGl, HiddenObjectsAndDisabledRenderersAreNotDrawn) {
    camera({0, 0, 0});
    GameObject* parent = eng->createObject("Parent");
    GameObject* a = mesh("A", "box", {-2, 0, 10}, {1, 1, 1}, Color::white());
    a->setParent(parent);
    GameObject* b = mesh("B", "box", {2, 0, 10}, {1, 1, 1}, Color::white());
    parent->setActive(false);
    b->getComponent<engine::MeshRenderer>()->setEnabled(false);
    ImageData img = frame();
    EXPECT_EQ(countDiffering(img, {0, 0, 0}, 0, 0, kWidth, kHeight), 0);
    EXPECT_EQ(renderer->stats().objects, 0);
    parent->setActive(true);
    img = frame();
    EXPECT_GT(countDiffering(img, {0, 0, 0}, 0, 0, kWidth / 2, kHeight), 50);
    EXPECT_EQ(countDiffering(img, {0, 0, 0}, kWidth / 2, 0, kWidth, kHeight), 0);
}

TEST_F(RenderGl, ChildMeshesFollowTheirParentsTransform) {
    camera({0, 0, 0});
    GameObject* bus = eng->createObject("Bus");
    bus->transform().setPosition({0, 0, 10});
    bus->transform().setEulerAngles({0, 90, 0});
    GameObject* door = mesh("Door", "box", {0, 0, 0}, {1, 1, 1}, Color::white());
    door->setParent(bus, false);
    door->transform().setLocalPosition({0, 0, 3});  // 3 m ahead of a bus facing +X: world +X
    ImageData img = frame();
    EXPECT_EQ(countDiffering(img, {0, 0, 0}, 0, 0, kWidth / 2, kHeight), 0);
    EXPECT_GT(countDiffering(img, {0, 0, 0}, kWidth / 2, 0, kWidth, kHeight), 20);
}

TEST_F(RenderGl, TexturedGroundShowsDetailThatAPlainOneLacks) {
    camera({0, 3, 0}, {60, 0, 0});
    GameObject* ground = mesh("Ground", "plane", {0, 0, 0}, {100, 1, 100}, Color::white());
    auto spread = [](const ImageData& img) {
        int lo = 255, hi = 0;
        for (int y = 120; y < 170; ++y)
            for (int x = 100; x < 220; ++x) {
                lo = std::min(lo, pixelAt(img, x, y).g);
                hi = std::max(hi, pixelAt(img, x, y).g);
            }
        return hi - lo;
    };
    int plain = spread(frame());
    ground->getComponent<engine::MeshRenderer>()->material().texture = "brick";
    int textured = spread(frame());
    EXPECT_LE(plain, 4);
    EXPECT_GT(textured, 30);
    // An unknown texture name falls back to the plain colour.
    ground->getComponent<engine::MeshRenderer>()->material().texture = "no such texture";
    EXPECT_LE(spread(frame()), 4);
}

TEST_F(RenderGl, ImageFillAmountFillsFromTheLeft) {
    GameObject* ui = canvas();
    auto* img = element(ui, "Bar", 0, 0, 1280, 720)->addComponent<engine::Image>();
    img->color = {0, 1, 0, 1};
    img->setFillAmount(0.5f);
    ImageData px = frame();
    EXPECT_LT(distance(meanOf(px, 10, 10, 150, 170), {0, 255, 0}), 6);
    EXPECT_LT(distance(meanOf(px, 170, 10, 310, 170), toRgb(engine::Renderer::kNoCameraColor)), 6);
}

TEST_F(RenderGl, CanvasesDrawInSortOrder) {
    GameObject* top = canvas(5);
    GameObject* bottom = canvas(0);
    element(top, "Red", 0, 0, 1280, 720)->addComponent<engine::Image>()->color = {1, 0, 0, 1};
    element(bottom, "Blue", 0, 0, 1280, 720)->addComponent<engine::Image>()->color = {0, 0, 1, 1};
    EXPECT_LT(distance(meanOf(frame(), 100, 50, 200, 120), {255, 0, 0}), 6);
    top->getComponent<engine::Canvas>()->sortOrder = -1;
    EXPECT_LT(distance(meanOf(frame(), 100, 50, 200, 120), {0, 0, 255}), 6);
}

TEST_F(RenderGl, CanvasScalesToTheScreenKeepingItsShape) {
    // A 640 x 360 reference on a 320 x 180 screen: half size. A 320 x 180 block at the canvas's
    // top-left fills the screen's top-left quarter.
    GameObject* ui = canvas();
    ui->getComponent<engine::Canvas>()->referenceResolution = {640, 360};
    element(ui, "Block", 0, 0, 320, 180)->addComponent<engine::Image>()->color = {1, 1, 0, 1};
    ImageData px = frame();
    EXPECT_LT(distance(meanOf(px, 2, 2, 158, 88), {255, 255, 0}), 6);
    EXPECT_LT(distance(meanOf(px, 162, 92, 318, 178), toRgb(engine::Renderer::kNoCameraColor)), 6);
}

TEST_F(RenderGl, InactiveInterfaceIsNotDrawn) {
    GameObject* ui = canvas();
    GameObject* panel = element(ui, "Panel", 0, 0, 1280, 720);
    element(panel, "Inner", 0, 0, 1280, 720)->addComponent<engine::Image>()->color = {1, 0, 1, 1};
    panel->setActive(false);
    Rgb bg = toRgb(engine::Renderer::kNoCameraColor);
    EXPECT_EQ(countDiffering(frame(), bg, 0, 0, kWidth, kHeight, 6), 0);
    panel->setActive(true);
    EXPECT_GT(countDiffering(frame(), bg, 0, 0, kWidth, kHeight, 6), kWidth * kHeight / 2);
}

TEST_F(RenderGl, RawImageShowsItsPixels) {
    GameObject* ui = canvas();
    auto* raw = element(ui, "Picture", 0, 0, 1280, 720)->addComponent<engine::RawImage>();
    auto data = std::make_shared<ImageData>();
    data->width = 2;
    data->height = 1;
    data->rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red on the left, blue on the right
    raw->textureData = data;
    ImageData px = frame();
    Rgb left = meanOf(px, 5, 10, 40, 170), right = meanOf(px, 280, 10, 315, 170);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.b, 60);
    EXPECT_GT(right.b, 200);
    EXPECT_LT(right.r, 60);
    // A new picture replaces the old one.
    auto green = std::make_shared<ImageData>();
    green->width = green->height = 1;
    green->rgba = {0, 255, 0, 255};
    raw->textureData = green;
    data.reset();
    EXPECT_LT(distance(meanOf(frame(), 5, 10, 315, 170), {0, 255, 0}), 6);
}

TEST_F(RenderGl, ButtonLooksFollowPointerAndState) {
    ui = std::make_unique<engine::UiSystem>(*eng, Vec2{float(kWidth), float(kHeight)});
    eng->addSystem(ui.get());
    GameObject* c = canvas();
    GameObject* g = element(c, "Button", 400, 200, 480, 320);
    g->addComponent<engine::Image>()->color = {0.5f, 0.3f, 0.2f, 1};
    auto* button = g->addComponent<engine::Button>();
    auto sample = [&] { return meanOf(renderer->readPixels(), 150, 80, 170, 100); };
    engine::Input& in = engine::Input::of(*eng);
    in.setPointer({5, 5});
    frame();
    Rgb normal = sample();
    in.setPointer({160, 90});
    frame();
    Rgb hovered = sample();
    in.setPointerButton(true);
    frame();
    Rgb pressed = sample();
    in.setPointerButton(false);
    in.setPointer({5, 5});
    frame();
    button->interactable = false;
    frame();
    Rgb disabled = sample();
    EXPECT_GT(hovered.r, normal.r + 10);
    EXPECT_GT(hovered.b, normal.b + 10);
    EXPECT_LT(pressed.r, normal.r - 10);
    EXPECT_LE(std::abs(disabled.r - disabled.b), 3);  // no hue left
    EXPECT_NE(distance(disabled, normal), 0);
}

// The button is found in the picture, not from its rect: a click where it was drawn must reach it.
TEST_F(RenderGl, AClickWhereAButtonIsDrawnFiresIt) {
    ui = std::make_unique<engine::UiSystem>(*eng, Vec2{float(kWidth), float(kHeight)});
    eng->addSystem(ui.get());
    GameObject* c = canvas();
    GameObject* g = element(c, "Go", 840, 400, 240, 160);
    g->addComponent<engine::Image>()->color = {0.1f, 0.9f, 0.2f, 1};
    auto* button = g->addComponent<engine::Button>();
    int clicks = 0;
    button->onClick.addListener([&] { ++clicks; });
    engine::Input::of(*eng).setPointer({1, 1});
    ImageData img = frame();
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Rgb p = pixelAt(img, x, y);
            if (p.g > 180 && p.r < 90 && p.b < 110) sx += x, sy += y, ++n;
        }
    ASSERT_GT(n, 100) << "the button is not drawn";
    Vec2 at{float(sx) / float(n), float(sy) / float(n)};
    engine::clickAt(*eng, *ui, at);
    EXPECT_EQ(clicks, 1);
    engine::clickAt(*eng, *ui, {5, 5});  // beside it: nothing
    EXPECT_EQ(clicks, 1);
}

// A tap as the X server delivers it: button down and up both queued in SDL before one frame. The
// interface is registered before the window's events, as in the game, so it looks before they come.
TEST_F(RenderGl, AQuickClickQueuedInSdlBeforeOneFrameFires) {
    ui = std::make_unique<engine::UiSystem>(*eng, Vec2{float(kWidth), float(kHeight)});
    eng->addSystem(ui.get());
    engine::SdlEventPump events(*eng, window->sdlWindow());
    eng->addSystem(&events);
    GameObject* c = canvas();
    GameObject* g = element(c, "Accept", 840, 400, 240, 160);
    g->addComponent<engine::Image>();
    auto* button = g->addComponent<engine::Button>();
    int clicks = 0;
    button->onClick.addListener([&] { ++clicks; });
    frame();
    int atX = -1, atY = -1;
    for (int y = 0; y < kHeight && atX < 0; ++y)
        for (int x = 0; x < kWidth && atX < 0; x += 2)
            if (engine::hitTestButton(*eng, {float(x) + 8, float(y) + 8}, ui->screenSize()) == button)
                atX = x + 8, atY = y + 8;
    ASSERT_GE(atX, 0);
    auto tap = [](int x, int y) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
    };
    tap(atX, atY);
    frame();
    frame();
    EXPECT_EQ(clicks, 1);
    tap(atX, atY);
    tap(atX, atY);
    tap(2, 2);  // beside it
    frame();
    frame();
    EXPECT_EQ(clicks, 3);
    eng->removeSystem(&events);
    eng->removeSystem(ui.get());
}

TEST_F(RenderGl, OnScreenDrivingControlsAreDrawnOnlyWhileEnabled) {
    camera({0, 2, -10});
    engine::DrivingControls controls(*eng, Vec2{float(kWidth), float(kHeight)});
    eng->addSystem(&controls);
    controls.setEnabled(false);
    ImageData off = frame();
    controls.setEnabled(true);
    ImageData on = frame();
    ASSERT_FALSE(controls.pads().empty());
    for (const auto& pad : controls.pads()) {
        int x0 = int(pad.x * kWidth), y0 = int(pad.y * kHeight);
        int x1 = int((pad.x + pad.w) * kWidth), y1 = int((pad.y + pad.h) * kHeight);
        Rgb bg = meanOf(off, x0, y0, x1, y1);
        EXPECT_EQ(countDiffering(off, bg, x0, y0, x1, y1, 6), 0) << pad.name;
        EXPECT_GT(countDiffering(on, bg, x0, y0, x1, y1, 6), (x1 - x0) * (y1 - y0) / 4) << pad.name;
    }
    eng->removeSystem(&controls);
}

TEST_F(RenderGl, TheSteeringWheelIsDrawnTurnedAsTheFingerTurnsIt) {
    camera({0, 2, -10});
    engine::DrivingControls controls(*eng, Vec2{float(kWidth), float(kHeight)});
    eng->addSystem(&controls);
    // The wheel's orange mark sits on its rim at the top while it is straight.
    auto mark = [&](float degrees) {
        const auto& w = controls.wheel();
        float r = w.radius * kHeight * 0.8f, a = degrees * float(M_PI) / 180.0f;
        return Vec2{w.cx * kWidth + r * std::sin(a), w.cy * kHeight - r * std::cos(a)};
    };
    auto orange = [](Rgb c) { return c.r > 150 && c.r > c.b + 100 && c.g > c.b + 40; };
    ImageData straight = frame();
    ASSERT_TRUE(controls.wheelShown());
    Vec2 top = mark(0), right = mark(90);
    EXPECT_TRUE(orange(pixelAt(straight, int(top.x), int(top.y))));
    EXPECT_FALSE(orange(pixelAt(straight, int(right.x), int(right.y))));
    // A finger put on the rim's top and moved a quarter turn round, in two steps.
    engine::Input& in = engine::Input::of(*eng);
    in.touchDown(1, mark(0) + Vec2{0, 4});
    frame();
    in.touchMove(1, mark(45));
    frame();
    in.touchMove(1, mark(90));
    ImageData turned = frame();
    EXPECT_NEAR(controls.wheelAngle(), 90, 1);
    EXPECT_TRUE(orange(pixelAt(turned, int(right.x), int(right.y))));
    EXPECT_FALSE(orange(pixelAt(turned, int(top.x), int(top.y))));
    eng->removeSystem(&controls);
}

TEST_F(RenderGl, RoundedImagesLeaveTheirCornersOutAndKeepTheirSides) {
    GameObject* c = canvas();
    // A quarter of the canvas on this screen: 400 units are 100 pixels, a radius of 80 is 20.
    element(c, "Square", 0, 0, 400, 400)->addComponent<engine::Image>()->color = {1, 1, 1, 1};
    auto* round = element(c, "Round", 640, 0, 400, 400)->addComponent<engine::Image>();
    round->color = {1, 1, 1, 1};
    round->cornerRadius = 80;
    ImageData px = frame();
    Rgb bg = toRgb(engine::Renderer::kNoCameraColor), white{255, 255, 255};
    EXPECT_LT(distance(pixelAt(px, 1, 1), white), 8) << "a square corner";
    EXPECT_LT(distance(pixelAt(px, 161, 1), bg), 8) << "the rounded corner is left out";
    EXPECT_LT(distance(pixelAt(px, 168, 8), white), 8) << "inside the corner's arc";
    EXPECT_LT(distance(pixelAt(px, 210, 1), white), 8) << "the top side";
    EXPECT_LT(distance(pixelAt(px, 161, 50), white), 8) << "the left side";
    EXPECT_LT(distance(pixelAt(px, 210, 50), white), 8) << "the middle";
    EXPECT_LT(distance(pixelAt(px, 258, 98), bg), 8) << "the opposite corner";
}

TEST_F(RenderGl, SliderShowsItsValueAsFill) {
    GameObject* c = canvas();
    GameObject* g = element(c, "Volume", 0, 300, 1280, 120);
    auto* slider = g->addComponent<engine::Slider>();
    slider->setValueWithoutNotify(0.5f);
    ImageData px = frame();
    Rgb filled = meanOf(px, 20, 80, 60, 100), empty = meanOf(px, 260, 80, 300, 100);
    EXPECT_GT(distance(filled, empty), 60);
    slider->setValueWithoutNotify(1.0f);
    px = frame();
    EXPECT_LT(distance(meanOf(px, 260, 80, 300, 100), filled), 10);
}

TEST_F(RenderGl, ScrollbarHandleMovesWithItsValue) {
    GameObject* c = canvas();
    auto* bar = element(c, "List", 0, 300, 1280, 120)->addComponent<engine::Scrollbar>();
    bar->size = 0.25f;
    bar->setValueWithoutNotify(0.0f);
    auto handleAt = [&](const ImageData& px, int x) { return meanOf(px, x - 5, 80, x + 5, 100); };
    ImageData start = frame();
    Rgb track = handleAt(start, 300);
    EXPECT_GT(distance(handleAt(start, 20), track), 150);  // the handle covers the first quarter
    bar->setValueWithoutNotify(1.0f);
    ImageData end = frame();
    EXPECT_LT(distance(handleAt(end, 20), track), 10);
    EXPECT_GT(distance(handleAt(end, 300), track), 150);
}

TEST_F(RenderGl, SeeThroughObjectsBlendOverWhatIsBehind) {
    camera({0, 0, -5}, {}, {0, 0, 0, 1});
    sun({0, 0, 1});
    mesh("Wall", "box", {0, 0, 5}, {20, 20, 1}, {0, 0, 1, 1});
    mesh("Glass", "box", {0, 0, 0}, {2, 2, 0.1f}, {1, 0, 0, 0.5f});
    ImageData px = frame();
    Rgb glass = meanOf(px, 155, 85, 165, 95), wall = meanOf(px, 20, 20, 40, 40);
    EXPECT_GT(wall.b, 200);
    EXPECT_LT(wall.r, 20);
    // Half red over the blue wall.
    EXPECT_GT(glass.r, 90);
    EXPECT_LT(glass.r, 170);
    EXPECT_GT(glass.b, 90);
    EXPECT_LT(glass.b, 170);
}

TEST_F(RenderGl, ReadPixelsPutsTheTopRowFirst) {
    GameObject* c = canvas();
    element(c, "Top", 0, 0, 1280, 100)->addComponent<engine::Image>()->color = {1, 1, 1, 1};
    ImageData px = frame();
    EXPECT_EQ(pixelAt(px, 100, 2).r, 255);
    EXPECT_NE(pixelAt(px, 100, kHeight - 3).r, 255);
    for (size_t i = 3; i < px.rgba.size(); i += 4) ASSERT_EQ(px.rgba[i], 255);
}

TEST_F(RenderGl, NothingIsDrawnWhileDrawingIsOff) {
    GameObject* c = canvas();
    engine::Image* img = element(c, "Panel", 0, 0, 1280, 720)->addComponent<engine::Image>();
    img->color = {1, 0, 0, 1};
    frame();
    uint64_t drawn = renderer->framesDrawn();
    renderer->setDrawing(false);
    img->color = {0, 1, 0, 1};
    ImageData px = frame();
    EXPECT_EQ(renderer->framesDrawn(), drawn);
    EXPECT_LT(distance(meanOf(px, 10, 10, 300, 170), {255, 0, 0}), 6);
    renderer->draw();
    EXPECT_LT(distance(meanOf(renderer->readPixels(), 10, 10, 300, 170), {0, 255, 0}), 6);
}

}  // namespace
