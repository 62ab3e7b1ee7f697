#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context, or the same on SDL's offscreen
// video driver (EGL), which needs no display and serves screenshots, benchmarks and render tests.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace engine {

class SdlInputBackend;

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

    void setVsync(bool on);
    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool on);
    void swap();

    // Drains SDL's event queue: size changes and closing, and, when `engine` is not null, every event
    // through the input backend into the engine's input.
    void pumpEvents(Engine* engine);
    bool closeRequested() const { return closeRequested_; }

private:
    Window() = default;
    void refreshSize();

    void* window_ = nullptr;      // SDL_Window*
    void* context_ = nullptr;     // SDL_GLContext
    void* frameFence_ = nullptr;  // GLsync of the frame last handed to an offscreen surface
    int width_ = 0, height_ = 0;
    uint64_t sizeVersion_ = 0;
    bool offscreen_ = false;
    bool fullscreen_ = false;
    bool closeRequested_ = false;
    bool videoStarted_ = false;
    bool forcedDriver_ = false;
    std::string driver_;
    std::unique_ptr<SdlInputBackend> input_;
};

// Runs the window's events into the engine at the start of every frame (after the input has reset its
// edges): input, F11 for fullscreen, the interface's screen size, and a quit request when the window
// is closed.
class WindowEvents : public EngineSystem {
public:
    WindowEvents(Engine& engine, Window& window);
    ~WindowEvents() override;
    WindowEvents(const WindowEvents&) = delete;
    WindowEvents& operator=(const WindowEvents&) = delete;
    void onFrameStart() override;

private:
    Engine& engine_;
    Window& window_;
};

}  // namespace engine
