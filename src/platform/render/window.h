#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context, or the same on SDL's offscreen
// video driver (EGL), which needs no display and serves screenshots, benchmarks and render tests.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// One software-rasteriser thread more than the cores the process may run on. With one a core, Mesa's
// llvmpipe leaves the cores idle for part of each frame (the render benchmark kept two cores 83-87 %
// busy, 93 % with one thread more), as its threads and the main thread wait on each other: one more
// thread gave the benchmark about a quarter more frames a second at every quality level.
int softwareRasteriserThreads(int cores);
// Asks the software rasteriser, which reads LP_NUM_THREADS when it makes its first context, for
// softwareRasteriserThreads of the cores this process may run on (its CPU affinity), unless the variable
// is set already. Changes the environment: call it first thing in main, before other threads run.
// Drivers for graphics cards ignore the variable.
void tuneSoftwareRasteriser();

struct WindowOptions {
    std::string title = "Stopline";
    int width = 1280;
    int height = 720;
    bool offscreen = false;
    bool fullscreen = false;
    bool resizable = true;
    bool vsync = true;
};

class Window {
public:
    // Null, with the reason in `error`, when no window or no OpenGL 3.3 core context can be made.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size of the drawable area in pixels (may exceed the window's size on high-density screens).
    int width() const { return width_; }
    int height() const { return height_; }
    // Bumped each time the drawable size changes.
    uint64_t sizeVersion() const { return sizeVersion_; }
    bool offscreen() const { return offscreen_; }
    const std::string& videoDriver() const { return driver_; }

    // The SDL_Window*, for the input backend that reads its events.
    void* sdlWindow() const { return window_; }
    // Reads the drawable size again (after a resize or a fullscreen switch).
    void refreshSize();

    void setVsync(bool on);
    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool on);
    void swap();

private:
    Window() = default;

    void* window_ = nullptr;      // SDL_Window*
    void* context_ = nullptr;     // SDL_GLContext
    void* frameFence_ = nullptr;  // GLsync of the frame last handed to an offscreen surface
    int width_ = 0, height_ = 0;
    uint64_t sizeVersion_ = 0;
    bool offscreen_ = false;
    bool fullscreen_ = false;
    bool videoStarted_ = false;
    bool forcedDriver_ = false;
    std::string driver_;
};

}  // namespace engine
