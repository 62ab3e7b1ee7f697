#include "backends.h"

#include <cstdio>

#include "platform/ads/house_advert_screen.h"
#include "platform/ads/stand_in_display_ads.h"
#include "platform/ads/stand_in_video_ads.h"
#include "platform/analytics/analytics.h"
#include "platform/analytics/file_analytics.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/sdl_audio.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/input/sdl_event_pump.h"
#include "platform/net/curl_web_client.h"
#include "platform/net/scripted_web_client.h"
#include "platform/os/os.h"
#include "platform/render/png_writer.h"
#include "platform/render/render_backend.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui_system.h"
#include "session.h"

namespace app {

namespace {

#if STOPLINE_WITH_WINDOW
// Runs right after the event pump at every frame start: F11 switches fullscreen, the interface hit
// tests in the window's current pixels, and closing the window quits the game.
class WindowFollower : public engine::EngineSystem {
public:
    WindowFollower(engine::Engine& e, engine::Window& window, engine::SdlEventPump& events)
        : engine_(e), window_(window), events_(events) {}

    void onFrameStart() override {
        window_.refreshSize();
        if (engine::Input::of(engine_).getKeyDown(engine::Key::F11))
            window_.setFullscreen(!window_.fullscreen());
        if (auto* ui = engine_.system<engine::UiSystem>())
            ui->setScreenSize({float(window_.width()), float(window_.height())});
        if (events_.closeRequested()) engine_.quit();
    }

private:
    engine::Engine& engine_;
    engine::Window& window_;
    engine::SdlEventPump& events_;
};
#endif

// Both advert stand-ins follow one state, which a script driver reaches as the AdStandInState service.
void provideAdStandIns(engine::Engine& e) {
    auto& state = e.provide<engine::AdStandInState>(std::make_unique<engine::AdStandInState>());
    auto& screen = e.provide<engine::HouseAdvertScreen>(std::make_unique<engine::HouseAdvertScreen>(e));
    // Their own numbers, from the run's seed: the game's random draws stay as they were.
    e.provide<engine::DisplayAdNetwork>(
        std::make_unique<engine::StandInDisplayAds>(e, state, screen, e.config().seed ^ 0xad5eedULL));
    e.provide<engine::VideoAdNetwork>(std::make_unique<engine::StandInVideoAds>(e, state, screen));
}

// Pictures are decoded by SDL_image, on the web client's background thread. A program without a window
// goes without the image library, so there a picture request fails (and a promotion slot stays empty).
template <class Client>
void provideWebClient(engine::Engine& e, std::unique_ptr<Client> client) {
#if STOPLINE_WITH_WINDOW
    engine::prepareImageDecoding();
    client->setImageDecoder([](const void* data, size_t size, std::string* error) {
        return engine::decodeImageBytes(data, size, error);
    });
#endif
    e.provide<engine::WebClient, Client>(std::move(client));
}

void provideOfflineServices(engine::Engine& e) {
    provideWebClient(e, std::make_unique<engine::ScriptedWebClient>());
    provideAdStandIns(e);
}

}  // namespace

void provideBaseServices(engine::Engine& e, const SessionOptions& options) {
    e.provide<engine::LocalClock>(std::make_unique<engine::SystemLocalClock>());
    e.provide<engine::SystemInfoSource>(std::make_unique<engine::MachineSystemInfo>());
    if (options.openLinks)
        e.provide<engine::LinkOpener>(std::make_unique<engine::SystemLinkOpener>());
    else
        e.provide<engine::LinkOpener>(std::make_unique<engine::RecordingLinkOpener>());
}

void provideAnalytics(engine::Engine& e, const std::string& dataDir) {
    std::string path = dataDir + "/" + engine::kAnalyticsFileName;
    // The clock is looked up at each event: a script run moves it by days.
    e.provide<engine::Analytics>(std::make_unique<engine::FileAnalytics>(path, [&e] {
        auto* clock = e.findService<engine::LocalClock>();
        if (!clock) return std::string();
        engine::LocalDateTime t = clock->now();
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
        return std::string(buf);
    }));
}

void provideHeadlessBackends(engine::Engine& e) {
    if (e.findService<engine::RenderBackend>()) return;
    e.provide<engine::RenderBackend>(std::make_unique<engine::NullRenderer>());
    // Silent, and it keeps no record of its calls: a long run would pile them up.
    auto audio = std::make_unique<engine::NullAudioBackend>();
    audio->recording = false;
    e.provide<engine::AudioBackend>(std::move(audio));
    // Ahead of the interface, so that a scripted press is seen in the frame it is applied in.
    e.provide<engine::InputBackend>(std::make_unique<engine::ScriptedInput>(e), true);
    provideOfflineServices(e);
}

#if STOPLINE_WITH_WINDOW
bool provideWindowBackends(engine::Engine& e, const engine::WindowOptions& options, bool interactive,
                           WindowBackends& out, std::string& error) {
    auto window = engine::Window::open(options, &error);
    if (!window) return false;
    engine::Window& w = e.provide<engine::Window>(std::move(window));
    // The window's events come in after the systems the session set up, as they always have.
    auto& events = e.provide<engine::InputBackend>(std::make_unique<engine::SdlEventPump>(e, w.sdlWindow()));
    // Screenshots, benchmarks and tests have no player holding a controller.
    if (interactive && !w.offscreen()) events.openDevices();
    e.provide<WindowFollower>(std::make_unique<WindowFollower>(e, w, events));
    auto renderer = engine::Renderer::create(e, w, &error);
    if (!renderer) return false;
    out.renderer = &e.provide<engine::RenderBackend>(std::move(renderer));
    out.window = &w;
    out.events = &events;
    if (interactive) {
        e.provide<engine::AudioBackend>(std::make_unique<engine::SdlAudioBackend>(e));
        provideWebClient(e, std::make_unique<engine::CurlWebClient>());
        provideAdStandIns(e);
    } else {
        provideOfflineServices(e);
    }
    return true;
}
#endif

}  // namespace app
