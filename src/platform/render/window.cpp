#include "platform/render/window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/core/log.h"

namespace engine {

namespace {

SDL_Window* sdl(void* w) { return static_cast<SDL_Window*>(w); }

}  // namespace

int softwareRasteriserThreads(int cores) { return std::max(cores, 1) + 1; }

void tuneSoftwareRasteriser() {
    if (std::getenv("LP_NUM_THREADS")) return;
    int cores = 0;
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
#endif
    if (cores <= 0) cores = int(std::thread::hardware_concurrency());
    setenv("LP_NUM_THREADS", std::to_string(softwareRasteriserThreads(cores)).c_str(), 0);
}

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<Window>();
    };
    if (options.offscreen) {
        // Overrides SDL_VIDEODRIVER from the environment: an offscreen run must never open a real window.
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            const char* current = SDL_GetCurrentVideoDriver();
            if (!current || std::strcmp(current, "offscreen") != 0)
                return fail("the video system already runs on another driver");
        }
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    }
    std::unique_ptr<Window> w(new Window());
    w->forcedDriver_ = options.offscreen;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("cannot start the video system: ") + SDL_GetError());
    w->videoStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    w->driver_ = driver ? driver : "";
    w->offscreen_ = w->driver_ == "offscreen" || w->driver_ == "dummy";
    if (w->offscreen_ && !options.offscreen) {
        // SDL falls back to a driver without a screen when it finds no display; a window nobody can
        // see is only wanted when SDL_VIDEODRIVER asks for it.
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (!asked || w->driver_ != asked)
            return fail("no display found (SDL has only its '" + w->driver_ + "' driver)");
    }

    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // No stencil here: the passes that need one draw into render targets of their own.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable && !w->offscreen_) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen && !w->offscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* win = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       options.width, options.height, flags);
    if (!win) {
        return fail(std::string("cannot open a window: ") + SDL_GetError());
    }
    w->window_ = win;
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    if (!ctx) {
        // The window and the video system close with `w`.
        return fail(std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError());
    }
    w->context_ = ctx;
    w->fullscreen_ = (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    w->setVsync(options.vsync);
    w->refreshSize();
    return w;
}

Window::~Window() {
    if (frameFence_) glDeleteSync(static_cast<GLsync>(frameFence_));
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(sdl(window_));
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (forcedDriver_) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

void Window::refreshSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl(window_), &w, &h);
    if (w != width_ || h != height_) {
        width_ = w;
        height_ = h;
        ++sizeVersion_;
    }
}

void Window::setVsync(bool on) {
    if (!on) {
        SDL_GL_SetSwapInterval(0);
        return;
    }
    // Adaptive sync first; plain vsync where the driver has no late swap tearing.
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
}

void Window::setFullscreen(bool on) {
    if (offscreen_ || on == fullscreen_) return;
    if (SDL_SetWindowFullscreen(sdl(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log::warn("cannot switch fullscreen: ", SDL_GetError());
        return;
    }
    fullscreen_ = on;
    refreshSize();
}

void Window::swap() {
    SDL_GL_SwapWindow(sdl(window_));
    if (!offscreen_) return;
    // Nothing paces an offscreen surface. Like a swap chain of two images, let one frame be drawn
    // while the next is prepared, but no more: frames cannot pile up and benchmarks time whole frames.
    GLsync previous = static_cast<GLsync>(frameFence_);
    frameFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    if (previous) {
        glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(5) * 1000000000ULL);
        glDeleteSync(previous);
    }
}

}  // namespace engine
