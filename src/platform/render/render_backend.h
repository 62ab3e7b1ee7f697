#pragma once
// The renderer as the engine's service: the OpenGL renderer (renderer.h) for windows and offscreen
// pictures, the null renderer for headless runs, which draws nothing and only counts frames.
#include <cstdint>

#include "platform/core/engine.h"
#include "platform/core/image_data.h"

namespace engine {

struct RenderStats {
    int quality = 0;
    int sceneWidth = 0, sceneHeight = 0;  // resolution the world was drawn at
    int drawCalls = 0;                    // world and post passes
    int interfaceDrawCalls = 0;
    int objects = 0;  // meshes drawn after culling
    int culled = 0;
    int batchInstances = 0;       // copies drawn by model batches, after their own culling
    int batchCulled = 0;          // copies those batches left out (out of view or too far)
    int shadowDrawCalls = 0;      // into the shadow map, on the frames that draw it
    int shadowCasters = 0;        // objects in the shadow map's box this frame
    bool shadowMapDrawn = false;  // the map was drawn again this frame (something in it moved)
    long shadowTexelsDrawn = 0;   // of it: all its texels, or only where the casters that moved were
    // Triangles handed to the rasteriser: a software one shades and bins each, and keeps them all in
    // memory until the frame is drawn.
    long triangles = 0;
    long shadowTriangles = 0;
    bool sunDrawn = false;  // the sun's square lay in the view (its program is built on first need)
    bool hadCamera = false;
    // Times the frame handed the freed heap and the shader compiler's code back: after each draw call in
    // the first frames after a scene switch, once at the end of a later frame in which the driver
    // compiled, none otherwise.
    int memoryReturns = 0;
    // The world was drawn into a picture of its own and copied to the window (scaled or smoothed).
    bool offscreen = false;
    // The full-screen effects the world's picture went through on its way to the window.
    bool smoothedEdges = false;
    bool lensDirt = false;
};

class RenderBackend : public EngineSystem {
public:
    // While off, frames run without drawing (a screenshot run draws only its last frame).
    virtual void setDrawing(bool on) = 0;
    virtual bool drawing() const = 0;
    // Draws one frame now, whatever setDrawing says.
    virtual void draw() = 0;
    // A quality level to draw at instead of QualitySettings' (benchmarks); -1 follows the settings.
    virtual void setQualityOverride(int level) = 0;
    // Frames drawn so far.
    virtual uint64_t framesDrawn() const = 0;
    // The picture as last drawn, rows top to bottom, opaque; empty when nothing is drawn.
    virtual ImageData readPixels() const = 0;
    virtual const RenderStats& stats() const = 0;
};

class NullRenderer : public RenderBackend {
public:
    void onRender() override {
        if (drawing_) draw();
    }
    void setDrawing(bool on) override { drawing_ = on; }
    bool drawing() const override { return drawing_; }
    void draw() override { ++frames_; }
    void setQualityOverride(int level) override { stats_.quality = level; }
    uint64_t framesDrawn() const override { return frames_; }
    ImageData readPixels() const override { return {}; }
    const RenderStats& stats() const override { return stats_; }

private:
    bool drawing_ = true;
    uint64_t frames_ = 0;
    RenderStats stats_;
};

}  // namespace engine
