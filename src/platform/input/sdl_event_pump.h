#pragma once
// The input backend of a window: drains SDL's event queue at the start of every frame. Every event goes
// through SdlInputBackend into the engine's Input, unless an input script owns the input (the autopilot
// in a window); closing the window is noted either way. The pointer is measured in the window's drawable
// pixels, which the pump reads from the window itself on every size change.
#include <cstdint>
#include <memory>

#include "platform/input/input.h"

namespace engine {

class SdlInputBackend;

class SdlEventPump : public InputBackend {
public:
    // `sdlWindow` is the SDL_Window* whose events these are; it must outlive the pump.
    SdlEventPump(Engine& engine, void* sdlWindow);
    ~SdlEventPump() override;
    SdlEventPump(const SdlEventPump&) = delete;
    SdlEventPump& operator=(const SdlEventPump&) = delete;

    // Game controllers and the accelerometer, for a window a player sits at (see SdlInputBackend).
    void openDevices();
    SdlInputBackend& devices() { return *devices_; }

    bool closeRequested() const { return closeRequested_; }
    // Bumped each time the window reported a new size.
    uint64_t resizes() const { return resizes_; }

    bool interactive() const override { return true; }
    void onFrameStart() override;
    // One drain of the queue; onFrameStart calls it, feeding the input unless a script owns it.
    void pump(bool feedInput);

private:
    void tellSize();

    Engine& engine_;
    void* window_;
    std::unique_ptr<SdlInputBackend> devices_;
    bool closeRequested_ = false;
    uint64_t resizes_ = 0;
};

}  // namespace engine
