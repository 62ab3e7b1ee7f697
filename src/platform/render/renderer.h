#pragma once
// Draws the active scene into a window each frame, after the late updates: the world through the main
// camera, lit by the sun, at the current quality level, then the interface on top.
//
// Quality levels: 0 and 1 draw the world at half and three-quarter resolution and scale it up; 2 draws
// straight to the window at full resolution and adds the sun's shadows from a small shadow map; 3
// softens the shadows and shadows objects too; 4 smooths edges in a full-screen pass over an offscreen
// picture; 5 draws straight to the window again, without the smoothing, and blends the lens dirt over
// it when the main camera carries an enabled LensDirt. QualitySettings::features has the world pass's table. The
// camera's sky and fog are drawn at every level.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl/gl_shadow.h"
#include "platform/render/render_backend.h"

namespace engine {

class Window;
class UiPainter;
class MeshFilter;
class MeshRenderer;
class ModelBatch;
namespace gl {
class ScenePass;
class PostPass;
class RenderTarget;
class MeshLibrary;
class ModelMeshLibrary;
class TextureLibrary;
class BatchModelLibrary;
struct BatchModel;
struct DrawItem;
struct Frustum;
}  // namespace gl

class Renderer : public RenderBackend {
public:
    // Draws with the window's OpenGL context, which must stay current. Null, with the reason, when the
    // shaders cannot be built. Registers itself with the engine and leaves it on destruction.
    static std::unique_ptr<Renderer> create(Engine& engine, Window& window, std::string* error = nullptr);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void onRender() override;
    void setDrawing(bool on) override { drawing_ = on; }
    bool drawing() const override { return drawing_; }
    void draw() override;
    void setQualityOverride(int level) override { qualityOverride_ = level; }
    uint64_t framesDrawn() const override { return framesDrawn_; }
    // The framebuffer as last drawn. Read it before the window swaps.
    ImageData readPixels() const override;
    const RenderStats& stats() const override { return stats_; }

    // Clear colour when the scene has no camera.
    static constexpr Color kNoCameraColor{0.08f, 0.08f, 0.1f, 1.0f};

private:
    Renderer(Engine& engine, Window& window);
    bool init(std::string* error);
    void collect(GameObject& obj);
    void collectModel(GameObject& obj, const MeshFilter& mf, const MeshRenderer& mr);
    void collectBatch(GameObject& obj, const ModelBatch& batch);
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
    std::unique_ptr<gl::ModelMeshLibrary> modelMeshes_;
    std::unique_ptr<gl::TextureLibrary> textures_;
    std::unique_ptr<gl::BatchModelLibrary> batchModels_;
    // What model batches cull against while the world is collected.
    const gl::Frustum* cullFrustum_ = nullptr;
    Vec3 cullCamera_;
    float cullFarClip_ = 0;
    gl::LightFrustum cullShadowBox_;  // not valid without shadows
    std::vector<const gl::BatchModel*> batchScratch_;
    std::unique_ptr<gl::BatchModel> batchPlaceholder_;
    std::unique_ptr<UiPainter> painter_;
    std::vector<gl::DrawItem> items_;
    RenderStats stats_;
};

}  // namespace engine
