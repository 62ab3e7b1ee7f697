#pragma once
// Draws the active scene into a window each frame, after the late updates: the world through the main
// camera, lit by the sun, at the current quality level, then the interface on top.
//
// Quality levels: 0 and 1 draw the world at half and three-quarter resolution and scale it up; 2 draws
// straight to the window at full resolution with nothing extra (the cheap default); 3 smooths edges in
// a full-screen pass; 4 adds planar shadows on the ground; 5 adds the lens-dirt overlay when the main
// camera carries an enabled LensDirt.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/image_data.h"

namespace engine {

class Window;
class UiPainter;
namespace gl {
class ScenePass;
class PostPass;
class RenderTarget;
class MeshLibrary;
class TextureLibrary;
struct DrawItem;
}  // namespace gl

struct RenderStats {
    int quality = 0;
    int sceneWidth = 0, sceneHeight = 0;  // resolution the world was drawn at
    int drawCalls = 0;                    // world and post passes
    int interfaceDrawCalls = 0;
    int objects = 0;  // meshes drawn after culling
    int culled = 0;
    bool hadCamera = false;
};

class Renderer : public EngineSystem {
public:
    // Draws with the window's OpenGL context, which must stay current. Null, with the reason, when the
    // shaders cannot be built. Registers itself with the engine and leaves it on destruction.
    static std::unique_ptr<Renderer> create(Engine& engine, Window& window, std::string* error = nullptr);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void onRender() override;
    // While off, frames run without drawing (a screenshot run draws only its last frame).
    void setDrawing(bool on) { drawing_ = on; }
    bool drawing() const { return drawing_; }
    // Draws one frame now, whatever setDrawing says.
    void draw();
    // A quality level to draw at instead of QualitySettings' (benchmarks); -1 follows the settings.
    void setQualityOverride(int level) { qualityOverride_ = level; }
    // Frames drawn so far.
    uint64_t framesDrawn() const { return framesDrawn_; }
    // The framebuffer as last drawn, rows top to bottom, opaque. Read it before the window swaps.
    ImageData readPixels() const;
    const RenderStats& stats() const { return stats_; }

    // Clear colour when the scene has no camera.
    static constexpr Color kNoCameraColor{0.08f, 0.08f, 0.1f, 1.0f};

private:
    Renderer(Engine& engine, Window& window);
    bool init(std::string* error);
    void collect(GameObject& obj);
    void drawWorld(int width, int height, int quality);

    Engine& engine_;
    Window& window_;
    bool drawing_ = true;
    int qualityOverride_ = -1;
    uint64_t framesDrawn_ = 0;
    std::unique_ptr<gl::ScenePass> scene_;
    std::unique_ptr<gl::PostPass> post_;
    std::unique_ptr<gl::RenderTarget> target_;
    std::unique_ptr<gl::MeshLibrary> meshes_;
    std::unique_ptr<gl::TextureLibrary> textures_;
    std::unique_ptr<UiPainter> painter_;
    std::vector<gl::DrawItem> items_;
    RenderStats stats_;
};

}  // namespace engine
