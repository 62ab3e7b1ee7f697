#pragma once
// The one place that chooses the engine's backends: for a run in a window (or an offscreen surface)
// and for a run without one. Everything else reaches them through the engine's services.
#include <string>

#include "platform/core/engine.h"
#include "platform/render/window.h"

namespace engine {
class RenderBackend;
class SdlEventPump;
}  // namespace engine

namespace app {

struct SessionOptions;

// What every run has from its start: the local clock and the machine's information (read from the
// machine), and the link opener (the desktop's launcher when links are to be opened, else a recorder).
void provideBaseServices(engine::Engine& e, const SessionOptions& options);

// Usage events appended to the analytics file of the data directory, stamped by the local clock.
void provideAnalytics(engine::Engine& e, const std::string& dataDir);

// A run without a window: the null renderer, null audio, scripted input, a scripted web client and the
// advert stand-ins. A second call leaves the first set in place.
void provideHeadlessBackends(engine::Engine& e);

// A window, or an offscreen surface, with the OpenGL renderer and SDL's events. `interactive` is a
// player's window: controllers and sensors are opened, sound is played through SDL and the web client
// is libcurl's; otherwise (screenshots, benchmarks) the run is silent and offline like a headless one.
struct WindowBackends {
    engine::Window* window = nullptr;
    engine::RenderBackend* renderer = nullptr;
    engine::SdlEventPump* events = nullptr;
};
// False, with the reason in `error`, when no window or no OpenGL 3.3 context can be had. Only in
// stopline-window.
bool provideWindowBackends(engine::Engine& e, const engine::WindowOptions& options, bool interactive,
                           WindowBackends& out, std::string& error);

}  // namespace app
