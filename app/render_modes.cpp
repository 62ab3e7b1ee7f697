/*
 * Drives an engine session with a picture: played in a window, run to a single PNG, timed as a
 * benchmark, or kept open offscreen for a caller that steps the frames itself. The run modes share
 * one order: openStage gets the window and renderer and sizes the interface, applyQuality fixes
 * the level, and startScene opens the scene with a zero-length frame before the loop begins.
 * Windowed play feeds measured time to the engine, while the screenshot and the benchmark feed a
 * fixed step. OffscreenPicture stops after the quality step and leaves the scene and its frames to
 * the caller. The two scene builders add objects to the active scene and fit
 * RenderOptions::prepare.
 */
#include "render_modes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "backends.h"
#include "onscreen_driving.h"
#include "platform/render/camera.h"
#include "platform/render/lens_dirt.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_instance.h"
#include "platform/render/png_writer.h"
#include "platform/render/quality.h"
#include "platform/render/render_backend.h"
#include "platform/render/window.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace app {

namespace {

// Game time per frame for the screenshot and the benchmark. It does not depend on how long drawing
// takes, so a slow machine steps the game just as a fast one does.
constexpr float kFixedFrame = 1.0f / 60.0f;

// The window and renderer of one run (the engine owns them), and an interface when the session has none.
struct Stage {
    engine::Window* window = nullptr;
    engine::RenderBackend* renderer = nullptr;
    // Stays null when the engine already has an interface system. Otherwise it owns the one that
    // is handed to the engine as a plain pointer, so the Stage has to outlive the frames that are
    // run.
    std::unique_ptr<engine::UiSystem> ownUi;
};

bool openStage(Stage& st, engine::Engine& e, const engine::WindowOptions& wo, bool interactive,
               const char* mode) {
    std::string why;
    WindowBackends backends;
    if (!provideWindowBackends(e, wo, interactive, backends, why)) {
        // A window service that exists in spite of the failure means the window itself was opened,
        // so the message blames the rendering setup instead.
        if (!e.findService<engine::Window>()) {
            if (wo.offscreen)
                std::fprintf(stderr, "stopline: %s: cannot render offscreen: %s\n", mode, why.c_str());
            else
                std::fprintf(stderr,
                             "stopline: cannot open a window: %s. Use --headless to run without one.\n",
                             why.c_str());
        } else {
            std::fprintf(stderr, "stopline: %s: cannot set up rendering: %s\n", mode, why.c_str());
        }
        return false;
    }
    st.window = backends.window;
    st.renderer = backends.renderer;
    // The size is read from the opened window rather than from the request, so that the interface
    // is laid out for the surface it is drawn on.
    engine::Vec2 size{float(st.window->width()), float(st.window->height())};
    if (auto* ui = e.system<engine::UiSystem>()) {
        ui->setScreenSize(size);
    } else {
        st.ownUi = std::make_unique<engine::UiSystem>(e, size);
        e.addSystem(st.ownUi.get());
    }
    return true;
}

// Opens the scene to show and carries the load out, so that the first timed frame runs it.
void startScene(engine::Engine& e, const RenderOptions& options) {
    // A prepare callback takes precedence. Without one, scene 0 is loaded unless the active scene
    // has a name or root objects, so a level opened beforehand is not replaced.
    engine::Scene& current = e.activeScene();
    if (options.prepare)
        options.prepare(e);
    else if (current.name().empty() && current.roots().empty())
        e.loadScene(0);
    e.frame(0.0f);
}

void applyQuality(engine::RenderBackend& r, int quality) {
    // A negative level leaves both the global setting and the renderer's override untouched, so
    // the picture follows whatever the game chooses.
    if (quality < 0) return;
    engine::QualitySettings::setLevel(quality);
    // The game may set its own level while it runs; the requested one still rules the picture.
    r.setQualityOverride(quality);
}

engine::GameObject* benchMesh(engine::Engine& e, const char* shape, engine::Vec3 pos, engine::Vec3 size,
                              engine::Color color, const char* texture = "") {
    // The shape string does triple duty: it names the object, selects the mesh and fills the first
    // field of the material. The object is returned so that a caller can still turn it.
    engine::GameObject* g = e.createObject(shape);
    g->transform().setPosition(pos);
    auto* f = g->addComponent<engine::MeshFilter>();
    f->mesh = shape;
    f->size = size;
    g->addComponent<engine::MeshRenderer>()->setMaterial({shape, color, texture});
    return g;
}

engine::GameObject* benchElement(engine::Engine& e, engine::GameObject* parent, float x, float y, float w,
                                 float h) {
    engine::GameObject* g = e.createObject("Element", parent);
    auto* rt = g->addComponent<engine::RectTransform>();
    // With both anchors on the parent's (0, 0) corner the element does not stretch, and the
    // offsets become plain coordinates: x 20, y 20, w 300, h 80 gives corners (20, 20) and (320,
    // 100).
    rt->anchorMin = {0, 0};
    rt->anchorMax = {0, 0};
    rt->offsetMin = {x, y};
    rt->offsetMax = {x + w, y + h};
    return g;
}

}  // namespace

void buildBenchScene(engine::Engine& e, int buildings) {
    using engine::Color;
    // Everything below is computed from constants and the building index, with no random numbers,
    // so the same count builds the same scene and two benchmark runs can be compared.
    engine::GameObject* cam = e.createObject("Camera");
    cam->transform().setPosition({0, 8, -22});
    cam->transform().setEulerAngles({18, 0, 0});
    cam->addComponent<engine::Camera>();
    cam->addComponent<engine::LensDirt>();
    engine::GameObject* sun = e.createObject("Sun");
    sun->transform().setEulerAngles({50, -30, 0});
    sun->addComponent<engine::Light>();

    benchMesh(e, "plane", {0, 0, 0}, {200, 1, 200}, {0.3f, 0.55f, 0.25f, 1}, "grass");
    // The road lies 0.01 above the grass. At equal height the two planes would compete for the
    // same depth and flicker.
    benchMesh(e, "plane", {0, 0.01f, 0}, {8, 1, 200}, {0.35f, 0.35f, 0.37f, 1}, "road");
    // Two rows of 10 buildings a side, row after row down the road.
    for (int i = 0; i < buildings; ++i) {
        // Twenty columns, 5 apart, give x from -50 to 45. The three that would stand on or beside
        // the road are pushed outwards: -5 becomes -11, 0 becomes 6 and 5 becomes 11.
        int col = i % 20, row = i / 20;
        float x = float(col - 10) * 5.0f;
        if (std::abs(x) < 6) x += x < 0 ? -6.0f : 6.0f;
        // The cycles of 7, 5 and 9 share no factor, so a colour comes back only after 315
        // buildings; the default 300 all differ.
        Color c{0.3f + 0.05f * float(i % 7), 0.3f + 0.07f * float(i % 5), 0.35f + 0.04f * float(i % 9), 1};
        // Heights cycle through 4, 6 and 8. The centre is placed at half the height, which puts
        // the base of the building on the ground whatever its height.
        float h = 4.0f + 2.0f * float(i % 3);
        benchMesh(e, i % 10 == 9 ? "cylinder" : "box", {x, h * 0.5f, float(row) * 8.0f}, {3, h, 3}, c,
                  i % 4 == 0 ? "brick" : "");
    }
    benchMesh(e, "box", {0, 1.6f, -4}, {2.5f, 2.8f, 10}, Color::white(), "livery_stripes");
    // The wheel number encodes the corner: 0 and 1 are at x -1.3, 2 and 3 at 1.3, and odd numbers
    // take the axle at z -7.5. Turning by 90 degrees about z lays the upright cylinder across the
    // bus.
    for (int w = 0; w < 4; ++w) {
        engine::GameObject* wheel =
            benchMesh(e, "cylinder", {w < 2 ? -1.3f : 1.3f, 0.5f, w % 2 ? -7.5f : -0.5f}, {1, 0.4f, 1},
                      {0.1f, 0.1f, 0.1f, 1});
        wheel->transform().setEulerAngles({0, 0, 90});
    }

    engine::GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<engine::Canvas>();
    benchElement(e, canvas, 20, 20, 300, 80)->addComponent<engine::Image>()->color = {0, 0, 0, 0.5f};
    auto* gold = benchElement(e, canvas, 30, 20, 290, 80)->addComponent<engine::Text>();
    gold->text = "Altın: 2000";
    gold->fontSize = 28;
    gold->color = {1, 0.85f, 0.2f, 1};
    engine::GameObject* button = benchElement(e, canvas, 1000, 600, 240, 90);
    button->addComponent<engine::Image>()->color = {0.2f, 0.6f, 0.3f, 1};
    button->addComponent<engine::Button>();
    // The label is a child of the button, so its offsets start at the button's corner: 0, 0 with
    // the button's own size covers it exactly.
    auto* label = benchElement(e, button, 0, 0, 240, 90)->addComponent<engine::Text>();
    label->text = "DURAK";
    label->fontSize = 40;
    label->color = Color::white();
    label->alignment = engine::Text::Centre;
    benchElement(e, canvas, 440, 660, 400, 24)->addComponent<engine::Slider>()->setValueWithoutNotify(0.6f);
    auto* bar = benchElement(e, canvas, 440, 30, 400, 20)->addComponent<engine::Image>();
    bar->color = {0.9f, 0.2f, 0.2f, 1};
    bar->setFillAmount(0.7f);
}

namespace {

engine::GameObject* placeModel(engine::Engine& e, const std::string& model, engine::Vec3 pos, float yaw = 0) {
    engine::GameObject* obj = e.createObject("Model");
    obj->transform().setPosition(pos);
    obj->transform().setEulerAngles({0, yaw, 0});
    // The model is read when the object first becomes active, so the file is named before that.
    obj->setActive(false);
    obj->addComponent<engine::ModelInstance>()->model = model;
    obj->setActive(true);
    return obj;
}

// A street of the shipped models: a bus in a stop's bay on the right-hand side, kerbs, pavements,
// lamps, trees, buildings, a parked car and van across the road, and the arrow above the bus.
void buildStreetGallery(engine::Engine& e) {
    benchMesh(e, "plane", {0, 0.005f, 0}, {7.0f, 1, 120}, {0.5f, 0.5f, 0.52f, 1}, "road");
    // Pieces start every 2 units and are centred at z + 1. The bay test holds for z from -8 to 6,
    // so eight pieces on the right step back from x 3.5 to 6.5 and leave room for the bus.
    for (float z = -60; z < 60; z += 2) {
        bool bay = z > -8.5f && z < 7.5f;
        placeModel(e, "models/kerb.glb", {bay ? 6.5f : 3.5f, 0, z + 1});
        placeModel(e, "models/kerb.glb", {-3.5f, 0, z + 1}, 180);
    }
    placeModel(e, "models/busstop.glb", {6.5f, 0, 0});
    placeModel(e, "models/citybus.glb", {5.0f, 0, 1.5f});
    placeModel(e, "models/arrow.glb", {5.0f, 4.3f, 1.5f});
    placeModel(e, "models/bin.glb", {9.6f, 0.12f, 3.0f});
    placeModel(e, "models/trafficsign.glb", {4.4f, 0.12f, -24});
    placeModel(e, "models/car.glb", {-2.2f, 0, -14}, 180);
    placeModel(e, "models/van.glb", {-2.2f, 0, -24}, 180);
    // Trees stand at -50, -25, 0, 25 and 50, and lamps 12 further on. The shift puts the nearest
    // lamps at -13 and 12, clear of the bay in the kerb.
    for (float z = -50; z <= 50; z += 25) {
        placeModel(e, "models/streetlamp.glb", {4.1f, 0.12f, z + 12});
        placeModel(e, "models/tree.glb", {-5.0f, 0.12f, z});
    }
    for (float z = -40; z <= 40; z += 2) placeModel(e, "models/fence.glb", {-5.9f, 0.12f, z});
    const char* right[] = {"models/building_brick.glb", "models/building_concrete.glb",
                           "models/building_render.glb"};
    const char* left[] = {"models/building_render.glb", "models/building_house.glb",
                          "models/building_brick.glb"};
    // The three pairs stand at z -24, -6 and 12. The two sides get opposite yaws, so the rows are
    // turned towards each other across the street.
    for (int i = 0; i < 3; ++i) {
        placeModel(e, right[i], {17.0f, 0, -24.0f + 18.0f * float(i)}, -90);
        placeModel(e, left[i], {-12.0f, 0, -24.0f + 18.0f * float(i)}, 90);
    }
    benchMesh(e, "plane", {18, 0.11f, 0}, {30, 1, 120}, {0.6f, 0.6f, 0.58f, 1}, "");
    benchMesh(e, "plane", {-18, 0.11f, 0}, {29, 1, 120}, {0.6f, 0.6f, 0.58f, 1}, "");
}

}  // namespace

void buildModelPreview(engine::Engine& e, const std::string& model, float yaw, float dist) {
    engine::GameObject* sun = e.createObject("Sun");
    sun->transform().setEulerAngles({50, -30, 0});
    sun->addComponent<engine::Light>();
    benchMesh(e, "plane", {0, 0, 0}, {200, 1, 200}, {0.45f, 0.47f, 0.5f, 1}, "");
    if (model == "street")
        buildStreetGallery(e);
    else
        placeModel(e, model, {});
    // The distance is measured along the ground and the height is added to it: a dist of 16 puts
    // the camera 4.8 up. The position has to be set before lookAt, which works out the rotation
    // from it.
    engine::Vec3 dir = engine::forwardOfYaw(yaw);
    engine::GameObject* cam = e.createObject("Camera");
    cam->transform().setPosition({dir.x * dist, 0.3f * dist, dir.z * dist});
    cam->transform().lookAt({0, 1.2f, 0});
    cam->addComponent<engine::Camera>()->clearColor = {0.62f, 0.75f, 0.88f, 1};
}

int runWindowed(Session& session, const RenderOptions& options) {
    engine::Engine& e = session.engine();
    engine::WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    wo.vsync = true;
    Stage st;
    if (!openStage(st, e, wo, true, "window")) return 1;
    engine::Window& window = *st.window;
    // The window is asked for its size at each call, so the on-screen controls follow a resize
    // during play.
    OnScreenDriving driving(e, [&window] {
        return engine::Vec2{float(window.width()), float(window.height())};
    });
    applyQuality(*st.renderer, options.quality);
    startScene(e, options);
    st.window->swap();

    using Clock = std::chrono::steady_clock;
    // The clock starts after the scene has been opened and first shown, so loading time does not
    // turn up as the first step of the game.
    auto last = Clock::now();
    while (!e.quitRequested()) {
        auto now = Clock::now();
        // A long stall (a dragged window, a debugger) must not fling the game forward.
        float dt = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
        // The time beyond the limit is dropped, not caught up later: after a stall of 3 seconds
        // the game advances 0.1 and the next step is measured from now.
        last = now;
        e.frame(dt);
        st.window->swap();
    }
    return 0;
}

// Screenshots and benchmarks draw into an offscreen surface, never waiting for a display's refresh.
static engine::WindowOptions offscreenWindow(const RenderOptions& options) {
    engine::WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.offscreen = true;
    wo.vsync = false;
    return wo;
}

int runScreenshot(Session& session, const std::string& file, double seconds, const RenderOptions& options) {
    engine::Engine& e = session.engine();
    engine::WindowOptions wo = offscreenWindow(options);
    Stage st;
    if (!openStage(st, e, wo, false, "screenshot")) return 1;
    // The picture shows the driving screen as a player has it, pedals and wheel included.
    engine::Vec2 size{float(st.window->width()), float(st.window->height())};
    OnScreenDriving driving(e, [size] { return size; });
    applyQuality(*st.renderer, options.quality);
    // Drawing goes off before the scene opens, so the opening frame and the run up to the picture
    // cost game logic but no rendering.
    st.renderer->setDrawing(false);
    startScene(e, options);

    double start = e.time().timeExact();
    // A paused game (time scale 0) never reaches the end of the run; stop after ample frames then.
    const long cap = long(std::ceil(std::max(seconds, 0.0) * 60.0 * 4.0)) + 3600;
    bool drewLast = false;
    for (long n = 0; n < cap && !e.quitRequested(); ++n) {
        double elapsed = e.time().timeExact() - start;
        // The small tolerance keeps a sum that is a rounding error short of the goal from costing
        // one more frame.
        if (elapsed + 1e-9 >= seconds) break;
        // Whether this frame is the last must be known before it runs, because drawing is switched
        // on ahead of it. The guess adds one step at the current time scale: for 1 second, 59
        // frames have passed when the 60th is seen to reach the goal and is drawn.
        bool last = elapsed + double(kFixedFrame) * e.time().timeScale() + 1e-9 >= seconds || n + 1 == cap;
        st.renderer->setDrawing(last);
        e.frame(kFixedFrame);
        drewLast = last;
    }
    // Covers runs whose final frame was not drawn: a duration of zero, a quit part way, or a time
    // scale that rose within a frame so that the goal came sooner than predicted.
    if (!drewLast) st.renderer->draw();

    engine::ImageData pixels = st.renderer->readPixels();
    std::string why;
    if (!engine::writePng(file, pixels, &why)) {
        std::fprintf(stderr, "stopline: screenshot: %s\n", why.c_str());
        return 1;
    }
    std::printf("screenshot %s %dx%d\n", file.c_str(), pixels.width, pixels.height);
    return 0;
}

// Wraps the file-local Stage so that the header can get by with a forward declaration. The app::
// qualifier is needed because plain Stage would name this struct itself.
struct OffscreenPicture::Stage {
    app::Stage st;
};

OffscreenPicture::OffscreenPicture() : stage_(std::make_unique<Stage>()) {}
// Defined here, where Stage is complete; the unique_ptr in the header could not delete it
// otherwise.
OffscreenPicture::~OffscreenPicture() = default;

std::unique_ptr<OffscreenPicture> OffscreenPicture::open(Session& session, const RenderOptions& options) {
    std::unique_ptr<OffscreenPicture> p(new OffscreenPicture());
    if (!openStage(p->stage_->st, session.engine(), offscreenWindow(options), false, "offscreen"))
        return nullptr;
    applyQuality(*p->stage_->st.renderer, options.quality);
    // Frames stepped by the caller skip rendering from here on. capture asks for a draw
    // explicitly, without advancing the game, and leaves this switch off.
    p->stage_->st.renderer->setDrawing(false);
    return p;
}

bool OffscreenPicture::capture(const std::string& file, std::string* why) {
    engine::RenderBackend& r = *stage_->st.renderer;
    r.draw();
    return engine::writePng(file, r.readPixels(), why);
}

namespace {
// Seconds of processor time this process has used, over all its threads: the software rasteriser's too.
double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The frame rate over each run of this many frames, of which the bench gives the median and the
// slowest run. On a machine shared with others the mean over the whole run follows their load; the
// median run does much less, and a run is long enough to take in the alternation of short and long
// frames that drawing one frame while preparing the next gives.
constexpr size_t kFramesPerRun = 10;

struct RunRates {
    double median = 0, slowest = 0;
};

// From the seconds each frame took; a last run shorter than the others counts too.
RunRates runRates(const std::vector<double>& frameSeconds) {
    std::vector<double> rates;
    // 25 frames make runs of 10, 10 and 5. The short one is divided by its own length, so its rate
    // compares with the others; a run that took no measurable time is left out to avoid dividing
    // by zero.
    for (size_t at = 0; at < frameSeconds.size(); at += kFramesPerRun) {
        const size_t end = std::min(frameSeconds.size(), at + kFramesPerRun);
        double took = 0;
        for (size_t i = at; i < end; ++i) took += frameSeconds[i];
        if (took > 0) rates.push_back(double(end - at) / took);
    }
    RunRates r;
    if (rates.empty()) return r;
    std::sort(rates.begin(), rates.end());
    const size_t n = rates.size();
    // The rates are sorted upwards, so the slowest comes first. An even count averages the middle
    // two: 50, 58, 60 and 62 give a median of 59.
    r.median = n % 2 ? rates[n / 2] : 0.5 * (rates[n / 2 - 1] + rates[n / 2]);
    r.slowest = rates.front();
    return r;
}
}  // namespace

int runRenderBench(Session& session, double seconds, long frameCount, int quality, const RenderOptions& options) {
    engine::Engine& e = session.engine();
    engine::WindowOptions wo = offscreenWindow(options);
    Stage st;
    if (!openStage(st, e, wo, false, "render bench")) return 1;
    // Unlike the other modes, the benchmark pins a level in every case: the argument is clamped,
    // so -1 draws at level 0 rather than following the game.
    applyQuality(*st.renderer, std::clamp(quality, 0, engine::QualitySettings::count() - 1));
    startScene(e, options);

    // Shaders, meshes, textures and text are made on first use: keep those frames out of the timing.
    for (int i = 0; i < 5 && !e.quitRequested(); ++i) {
        e.frame(kFixedFrame);
        st.window->swap();
    }
    using Clock = std::chrono::steady_clock;
    auto begin = Clock::now();
    const double processorBegin = processorSeconds();
    long frames = 0, triangles = 0, shadowTriangles = 0, sunFrames = 0;
    double elapsed = 0;
    std::vector<double> frameSeconds;
    // A positive frame count decides alone and the seconds are ignored. In timed runs the check
    // comes before the frame, so the last frame may run past the limit.
    while ((frameCount > 0 ? frames < frameCount : elapsed < seconds) && !e.quitRequested()) {
        e.frame(kFixedFrame);
        st.window->swap();
        ++frames;
        // The statistics describe the latest frame, so they are summed here for averages; the
        // object and draw-call figures printed after the loop are those of the final frame.
        triangles += st.renderer->stats().triangles;
        shadowTriangles += st.renderer->stats().shadowTriangles;
        sunFrames += st.renderer->stats().sunDrawn ? 1 : 0;
        const double before = elapsed;
        // Elapsed time is taken from the common start and the frame's share is the difference, so
        // the loop's own bookkeeping is counted and the shares add up to the total.
        elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        frameSeconds.push_back(elapsed - before);
    }
    const engine::RenderStats& s = st.renderer->stats();
    std::printf("quality %d\n", s.quality);
    std::printf("resolution %dx%d (world %dx%d)\n", st.window->width(), st.window->height(), s.sceneWidth,
                s.sceneHeight);
    std::printf("objects %d drawn, %d culled\n", s.objects, s.culled);
    std::printf("batched copies %d drawn, %d culled\n", s.batchInstances, s.batchCulled);
    std::printf("draw calls %d world, %d interface\n", s.drawCalls, s.interfaceDrawCalls);
    std::printf("world %s, post edges %s, lens dirt %s\n", s.offscreen ? "offscreen" : "to the window",
                s.smoothedEdges ? "on" : "off", s.lensDirt ? "on" : "off");
    std::printf("frames %ld in %.2f s\n", frames, elapsed);
    if (frames > 0)
        std::printf("triangles a frame %ld world, %ld shadow map; the sun in view in %ld frames\n",
                    triangles / frames, shadowTriangles / frames, sunFrames);
    // Below the number of cores the rasteriser may use, the frame waited on something else.
    const double processor = processorSeconds() - processorBegin;
    // The ratio is the average number of cores at work: 12 s of processor time in 4 s of elapsed
    // time is 3.00.
    std::printf("processor %.2f s, %.2f cores busy\n", processor, elapsed > 0 ? processor / elapsed : 0.0);
    const RunRates rates = runRates(frameSeconds);
    std::printf("fps over each %zu frames: median %.1f, slowest %.1f\n", kFramesPerRun, rates.median,
                rates.slowest);
    std::printf("fps %.1f\n", elapsed > 0 ? double(frames) / elapsed : 0.0);
    std::fflush(stdout);
    return 0;
}

}  // namespace app
