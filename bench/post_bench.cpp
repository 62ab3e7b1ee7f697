// The full-screen passes over the picture in a 1280 x 720 window: the plain copy and the edge smoothing
// that bring an offscreen world to it, and the lens dirt blended over it, each timed to the end of its
// drawing (glFinish). The
// picture is a stand-in for a street: a flat sky over brick walls and a road edge, the mix of flat and
// busy pixels a level shows. Run it on the software rasteriser for the figures that matter:
//     LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 stopline_bench --benchmark_filter=Post
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl/gl_post.h"
#include "platform/render/gl/gl_resources.h"
#include "platform/render/textures.h"
#include "platform/render/window.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

engine::ImageData streetPicture() {
    engine::ImageData brick = engine::makeProceduralTexture("brick").image;
    engine::ImageData img;
    img.width = kWidth;
    img.height = kHeight;
    img.rgba.resize(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &img.rgba[(size_t(y) * kWidth + size_t(x)) * 4];
            // Rows run bottom to top: the sky is the top third, the road a wedge in the middle.
            bool sky = y > kHeight * 2 / 3;
            bool road = !sky && std::abs(x - kWidth / 2) < (kHeight * 2 / 3 - y) / 2 + 40;
            if (sky) {
                p[0] = 135, p[1] = 206, p[2] = 235;
            } else if (road) {
                p[0] = p[1] = 60, p[2] = 64;
            } else {
                const uint8_t* b =
                    &brick.rgba[(size_t(y % brick.height) * size_t(brick.width) + size_t(x % brick.width)) *
                                4];
                p[0] = b[0], p[1] = b[1], p[2] = b[2];
            }
            p[3] = 255;
        }
    return img;
}

struct PostStage {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::gl::PostPass> post;
    std::unique_ptr<engine::gl::RenderTarget> source;
    std::string why;

    PostStage() {
        engine::WindowOptions wo;
        wo.width = kWidth;
        wo.height = kHeight;
        wo.offscreen = true;
        wo.vsync = false;
        window = engine::Window::open(wo, &why);
        if (!window) return;
        post = std::make_unique<engine::gl::PostPass>();
        if (!post->init(&why)) {
            post.reset();
            return;
        }
        source = std::make_unique<engine::gl::RenderTarget>(kWidth, kHeight);
        engine::ImageData img = streetPicture();
        glBindTexture(GL_TEXTURE_2D, source->colorTexture());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    }
};

enum class Pass { Copy, SmoothEdges, LensDirt };

void runPost(benchmark::State& state, Pass pass) {
    static PostStage stage;
    if (!stage.post) {
        state.SkipWithError(("no offscreen OpenGL: " + stage.why).c_str());
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    auto draw = [&] {
        if (pass == Pass::LensDirt)
            stage.post->overlayDirt(kWidth, kHeight, 0.45f);
        else
            stage.post->present(*stage.source, kWidth, kHeight, pass == Pass::SmoothEdges);
    };
    // The street under the dirt; shaders and the stretched dirt are made outside the timing.
    stage.post->present(*stage.source, kWidth, kHeight, false);
    draw();
    glFinish();
    for (auto _ : state) {
        draw();
        glFinish();
    }
}

void BM_PostCopy(benchmark::State& state) { runPost(state, Pass::Copy); }
void BM_PostSmoothEdges(benchmark::State& state) { runPost(state, Pass::SmoothEdges); }
void BM_PostLensDirtOverThePicture(benchmark::State& state) { runPost(state, Pass::LensDirt); }

// On a shared machine the slowest repetitions say more about the neighbours than about the pass: the
// fastest one is reported beside the usual mean and median. The passes run on the rasteriser's threads
// while this one waits in glFinish: the iterations are counted by the clock on the wall, as by this
// thread's processor time a repetition would run a hundred times longer than asked.
double fastest(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_PostCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK(BM_PostSmoothEdges)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK(BM_PostLensDirtOverThePicture)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);

}  // namespace
