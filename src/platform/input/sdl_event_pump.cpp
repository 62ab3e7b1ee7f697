#include "platform/input/sdl_event_pump.h"

#include <SDL2/SDL.h>

#include "platform/input/sdl_input.h"

namespace engine {

SdlEventPump::SdlEventPump(Engine& engine, void* sdlWindow)
    : engine_(engine), window_(sdlWindow), devices_(std::make_unique<SdlInputBackend>()) {
    // The input state must exist first, so that its frame start runs before this one.
    Input::of(engine_);
}

// Controllers and sensors close before the window and its video system.
SdlEventPump::~SdlEventPump() = default;

void SdlEventPump::openDevices() { devices_->openDevices(); }

void SdlEventPump::tellSize() {
    // Mouse events come in window units, the pointer is in drawable pixels: the backend needs both.
    SDL_Window* w = static_cast<SDL_Window*>(window_);
    int drawW = 0, drawH = 0, winW = 0, winH = 0;
    SDL_GL_GetDrawableSize(w, &drawW, &drawH);
    SDL_GetWindowSize(w, &winW, &winH);
    devices_->setScreenSize(drawW, drawH, winW, winH);
}

void SdlEventPump::onFrameStart() { pump(!Input::of(engine_).hasScript()); }

void SdlEventPump::pump(bool feedInput) {
    if (feedInput) {
        tellSize();
        devices_->beginFrame(engine_);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) closeRequested_ = true;
        if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                ++resizes_;
                if (feedInput) tellSize();
            }
        }
        if (feedInput) devices_->handleEvent(engine_, e);
    }
}

}  // namespace engine
