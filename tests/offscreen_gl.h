#pragma once
// The OpenGL renderer on an offscreen window (SDL's offscreen driver over EGL), for the suites that draw
// a scene and read its pixels back. A fixture inherits it beside its gtest base and, in SetUp:
//
//     std::string why;
//     if (!openWindow(320, 180, &why)) GTEST_SKIP() << kNoOffscreenContext << why;
//     ASSERT_TRUE(startRenderer(*eng, &why)) << why;
//
// and calls closeOffscreen() in TearDown before its engine goes. Drawing is at quality 2; the level
// before is put back on close, so a suite leaves the next one the quality it found.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/image_data.h"
#include "platform/render/quality.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace testing_support {

inline constexpr const char* kNoOffscreenContext = "no OpenGL 3.3 core context can be made offscreen here: ";

class OffscreenGl {
protected:
    // False, with the reason, where no OpenGL 3.3 core context can be made: the test then skips.
    bool openWindow(int width, int height, std::string* why) {
        engine::WindowOptions wo;
        wo.width = width;
        wo.height = height;
        wo.offscreen = true;
        wo.vsync = false;
        window = engine::Window::open(wo, why);
        return window != nullptr;
    }
    // The renderer over the open window, drawing `e`; false, with the reason, when it cannot start.
    bool startRenderer(engine::Engine& e, std::string* why) {
        renderer = engine::Renderer::create(e, *window, why);
        if (!renderer) return false;
        savedQuality_ = engine::QualitySettings::level();
        engine::QualitySettings::setLevel(2);
        qualitySet_ = true;
        return true;
    }
    // The renderer goes before its window; the quality comes back only if this fixture changed it.
    void closeOffscreen() {
        if (qualitySet_) engine::QualitySettings::setLevel(savedQuality_);
        qualitySet_ = false;
        renderer.reset();
        window.reset();
    }
    // One frame of `e` at 60 Hz, read back: rows from the top, RGBA.
    engine::ImageData drawFrame(engine::Engine& e) {
        e.frame(1.0f / 60.0f);
        return renderer->readPixels();
    }
    // Pixels whose red, green and blue (0..255) satisfy pred.
    template <class Pred>
    static int countPixels(const engine::ImageData& img, Pred pred) {
        int n = 0;
        for (size_t i = 0; i + 3 < img.rgba.size(); i += 4)
            n += pred(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]) ? 1 : 0;
        return n;
    }

    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;

private:
    int savedQuality_ = 2;
    bool qualitySet_ = false;
};

}  // namespace testing_support
