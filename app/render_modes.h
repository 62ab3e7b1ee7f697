#pragma once
// The game with a picture: played in a window, a screenshot of a run, and a rendering benchmark.
#include <functional>
#include <memory>
#include <string>

#include "session.h"

namespace app {

struct RenderOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;  // windowed play only
    int quality = -1;         // 0..5 draws at that level; -1 follows the game's quality setting
    // Opens what to show, e.g. a level. Without it the first scene of the list is loaded, unless the
    // session's engine already has a scene active.
    std::function<void(engine::Engine&)> prepare;
};

// Plays in a window until the game quits or the window is closed; 0, or 1 with a message naming
// --headless when no window can be opened (no display).
int runWindowed(Session& session, const RenderOptions& options);
// Runs `seconds` of game time at 1/60 s frames on SDL's offscreen driver and writes the last frame as
// a PNG of options.width x options.height (1280x720 by default).
int runScreenshot(Session& session, const std::string& file, double seconds, const RenderOptions& options);
// Draws frames as fast as possible for `seconds` of wall-clock time, or `frames` frames when that is
// above 0 (the same work for every build, to compare two), offscreen, without vsync, at the given
// quality level, the game advancing 1/60 s per frame; the last line on standard output is "fps F" with
// one decimal, after the processor time the frames took and the median and slowest frame rate over
// runs of 10 frames.
int runRenderBench(Session& session, double seconds, long frames, int quality, const RenderOptions& options);

// An offscreen window of options.width x options.height over the session's engine for runs whose frames
// are driven by someone else (scripts): nothing is drawn until a picture is asked for.
class OffscreenPicture {
public:
    // Null and a message on standard error when no offscreen window can be opened.
    static std::unique_ptr<OffscreenPicture> open(Session& session, const RenderOptions& options);
    ~OffscreenPicture();
    // Draws the game as it stands and writes it as a PNG; false and the reason when it cannot.
    bool capture(const std::string& file, std::string* why);

private:
    struct Stage;
    OffscreenPicture();
    std::unique_ptr<Stage> stage_;
};

// A stand-in town for measuring the renderer, built in code into the active scene: a camera over a
// road through grass, `buildings` boxes and cylinders (a quarter of them brick), a striped bus, and an
// interface of a panel, texts, a button, a slider and a bar. Pass it as RenderOptions::prepare.
void buildBenchScene(engine::Engine& engine, int buildings = 300);
// A look at one model file (relative to the assets folder), or with "street" at a street built of the
// shipped models: grey ground, sun, and a camera `distance` metres away in the direction `yaw` (35:
// the front right corner). Pass it as RenderOptions::prepare.
void buildModelPreview(engine::Engine& engine, const std::string& model, float yaw = 35.0f,
                       float distance = 16.0f);

}  // namespace app
