#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/memory.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_batch_models.h"
#include "platform/render/gl/gl_math.h"
#include "platform/render/gl/gl_model_meshes.h"
#include "platform/render/gl/gl_post.h"
#include "platform/render/gl/gl_program.h"
#include "platform/render/gl/gl_resources.h"
#include "platform/render/gl/gl_scene_pass.h"
#include "platform/render/gl/ui_painter.h"
#include "platform/render/lens_dirt.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"
#include "platform/render/model_batch.h"
#include "platform/render/quality.h"
#include "platform/render/window.h"

namespace engine {

namespace {

// The first frames after a scene switch, in which the driver compiles nearly every program variant it
// will need: each draw call hands the freed heap back (gl::setReturnMemoryAfterDraws). About 130 draw
// calls a frame at a few tens of microseconds each.
constexpr int kReturnMemoryDrawFrames = 3;
// New pages touched in a frame (4 kB each) that tell of a shader compile: one brings back several
// megabytes of the compiler's code alone, while a frame of the same state touches almost none.
constexpr uint64_t kCompilePages = 256;

float sceneScale(int quality) {
    if (quality <= 0) return 0.5f;
    if (quality == 1) return 0.75f;
    return 1.0f;
}

const char* meshName(MeshShape s) {
    switch (s) {
        case MeshShape::Box:
            return "box";
        case MeshShape::Cylinder:
            return "cylinder";
        case MeshShape::Plane:
            return "plane";
        case MeshShape::Sphere:
            return "sphere";
        default:
            return nullptr;
    }
}

}  // namespace

Renderer::Renderer(Engine& engine, Window& window) : engine_(engine), window_(window) {}

std::unique_ptr<Renderer> Renderer::create(Engine& engine, Window& window, std::string* error) {
    std::unique_ptr<Renderer> r(new Renderer(engine, window));
    if (!r->init(error)) return nullptr;
    engine.addSystem(r.get());
    return r;
}

Renderer::~Renderer() { engine_.removeSystem(this); }

bool Renderer::init(std::string* error) {
    scene_ = std::make_unique<gl::ScenePass>();
    post_ = std::make_unique<gl::PostPass>();
    meshes_ = std::make_unique<gl::MeshLibrary>();
    modelMeshes_ = std::make_unique<gl::ModelMeshLibrary>();
    textures_ = std::make_unique<gl::TextureLibrary>();
    batchModels_ = std::make_unique<gl::BatchModelLibrary>();
    textures_->setAssetsDir(engine_.config().assetsDir);
    painter_ = std::make_unique<UiPainter>();
    if (!scene_->init(error) || !post_->init(error)) return false;
    if (!painter_->init(engine_.config().assetsDir, error)) return false;
    items_.reserve(1024);
    return true;
}

void Renderer::onRender() {
    if (drawing_) draw();
}

void Renderer::collect(GameObject& obj) {
    if (!obj.activeSelf() || obj.isDestroyPending()) return;
    auto* mr = obj.getComponent<MeshRenderer>();
    if (mr && mr->enabled()) {
        auto* mf = obj.getComponent<MeshFilter>();
        if (mf && mf->shape() == MeshShape::Model) collectModel(obj, *mf, *mr);
        const char* name = mf ? meshName(mf->shape()) : nullptr;
        if (name) {
            const Material& m = mr->material();
            Transform& t = obj.transform();
            Vec3 s = t.lossyScale();
            gl::DrawItem item;
            item.mesh = meshes_->get(name);
            item.texture = m.texture.empty() ? nullptr : &textures_->get(m.texture);
            item.position = t.position();
            item.rotation = t.rotation();
            item.scale = {s.x * mf->size.x, s.y * mf->size.y, s.z * mf->size.z};
            item.color = m.color;
            // The ground itself and other flat sheets throw no shadow worth drawing.
            item.castsShadow = mf->shape() != MeshShape::Plane;
            item.background = mf->shape() == MeshShape::Plane;
            items_.push_back(item);
        }
    }
    if (auto* batch = obj.getComponent<ModelBatch>(); batch && batch->enabled()) collectBatch(obj, *batch);
    const size_t first = items_.size();
    for (auto& child : obj.children()) collect(*child);
    // What a camera carries (the direction arrow floating ahead of the view) belongs to the view, not
    // to the street: it throws no shadow on the road.
    if (obj.getComponent<Camera>())
        for (size_t i = first; i < items_.size(); ++i) items_[i].castsShadow = false;
}

void Renderer::collectBatch(GameObject& obj, const ModelBatch& batch) {
    if (!cullFrustum_ || batch.instances.empty()) return;
    Transform& t = obj.transform();
    const Vec3 objPosition = t.position();
    const Quat objRotation = t.rotation();
    const Vec3 objScale = t.lossyScale();
    float reach = batch.drawDistance > 0 ? std::min(batch.drawDistance, cullFarClip_) : cullFarClip_;
    // Per entry of the list: the flattened model, or null for a placeholder box.
    std::vector<const gl::BatchModel*>& flat = batchScratch_;
    flat.assign(batch.models.size(), nullptr);
    for (size_t k = 0; k < batch.models.size(); ++k)
        if (const auto& data = batch.modelData(k))
            flat[k] = &batchModels_->get(data, batch.models[k], *modelMeshes_, *textures_);
    if (!batchPlaceholder_) {
        // A box standing on the copy's spot, scaled by the batch's placeholder size.
        batchPlaceholder_ = std::make_unique<gl::BatchModel>();
        gl::BatchPart box;
        box.mesh = meshes_->get("box");
        box.color = ModelBatch::kPlaceholderColor;
        box.position = {0, 0.5f, 0};
        box.boundsSize = {1, 1, 1};
        batchPlaceholder_->parts.push_back(box);
        batchPlaceholder_->centre = {0, 0.5f, 0};
        batchPlaceholder_->radius = 0.87f;
    }
    const gl::BatchModel& placeholder = *batchPlaceholder_;
    const bool paint = batch.painted();
    for (const ModelBatchInstance& in : batch.instances) {
        if (in.model < 0 || size_t(in.model) >= flat.size()) continue;
        const gl::BatchModel* m = flat[size_t(in.model)];
        Vec3 s{objScale.x * in.scale.x, objScale.y * in.scale.y, objScale.z * in.scale.z};
        if (!m) {
            m = &placeholder;
            s = {s.x * batch.placeholderSize.x, s.y * batch.placeholderSize.y, s.z * batch.placeholderSize.z};
        }
        if (m->parts.empty()) continue;
        Vec3 p{in.position.x * objScale.x, in.position.y * objScale.y, in.position.z * objScale.z};
        Vec3 position = objPosition + objRotation.rotate(p);
        Quat rotation = objRotation * Quat::axisAngle({0, 1, 0}, in.yaw);
        Vec3 c = position + rotation.rotate({m->centre.x * s.x, m->centre.y * s.y, m->centre.z * s.z});
        float r = m->radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        if ((c - cullCamera_).length() - r > reach || cullFrustum_->sphereOutside(c, r)) {
            stats_.batchCulled++;
            // Out of view, but a tree just behind the camera still shades the street ahead: the copy
            // goes on as a caster, and the scene pass leaves it out of the view.
            if (!cullShadowBox_.valid || cullShadowBox_.sphereOutside(c, r)) continue;
        } else {
            stats_.batchInstances++;
        }
        for (const gl::BatchPart& part : m->parts) {
            gl::DrawItem item;
            item.mesh = part.mesh;
            item.texture = part.texture;
            item.position = position + rotation.rotate({part.position.x * s.x, part.position.y * s.y,
                                                        part.position.z * s.z});
            item.rotation = rotation * part.rotation;
            item.scale = {s.x * part.scale.x, s.y * part.scale.y, s.z * part.scale.z};
            item.color = paint && part.material == batch.paintMaterial ? batch.paintColor : part.color;
            item.boundsCentre = part.boundsCentre;
            item.boundsSize = part.boundsSize;
            items_.push_back(item);
        }
    }
}

void Renderer::collectModel(GameObject& obj, const MeshFilter& mf, const MeshRenderer& mr) {
    std::shared_ptr<const Model> model = mf.modelData();
    if (!model || mf.modelMesh < 0 || size_t(mf.modelMesh) >= model->meshes().size()) return;
    Transform& t = obj.transform();
    Vec3 s = t.lossyScale();
    Vec3 position = t.position();
    Quat rotation = t.rotation();
    const auto& prims = model->meshes()[size_t(mf.modelMesh)].primitives;
    for (size_t p = 0; p < prims.size(); ++p) {
        // A primitive without a slot of its own takes slot 0, as a one-material renderer would.
        const Material& m = p < mr.materials.size() ? mr.materials[p] : mr.material();
        for (const auto& piece : modelMeshes_->get(model, mf.modelMesh, int(p))) {
            gl::DrawItem item;
            item.mesh = piece.mesh.get();
            item.texture = m.texture.empty() ? nullptr : &textures_->get(m.texture);
            item.position = position;
            item.rotation = rotation;
            item.scale = {s.x * mf.size.x, s.y * mf.size.y, s.z * mf.size.z};
            item.color = m.color;
            item.boundsCentre = piece.centre;
            item.boundsSize = piece.size;
            items_.push_back(item);
        }
    }
}

void Renderer::drawWorld(int width, int height, int quality) {
    Camera* cam = Camera::main(engine_);
    stats_.hadCamera = cam != nullptr;
    const QualityFeatures features = QualitySettings::features(quality);
    LensDirt* dirt = nullptr;
    if (cam && quality >= 5)
        if (auto* d = cam->gameObject().getComponent<LensDirt>(); d && d->enabled()) dirt = d;
    float scale = sceneScale(quality);
    // Offscreen only for what needs to read the picture afterwards: a smaller world scaled up, or
    // smoothing. The lens dirt is blended over the window and needs no copy.
    bool offscreenPass = cam && (scale < 1.0f || features.smoothEdges);
    int sw = std::max(1, int(std::lround(float(width) * scale)));
    int sh = std::max(1, int(std::lround(float(height) * scale)));
    if (offscreenPass && (!target_ || target_->width() != sw || target_->height() != sh)) {
        target_ = std::make_unique<gl::RenderTarget>(sw, sh);
        if (!target_->complete()) target_.reset();
    }
    // Without a render target the world is drawn straight to the window, plainly.
    if (offscreenPass && !target_) offscreenPass = false;
    if (!offscreenPass) {
        sw = width;
        sh = height;
    }
    stats_.sceneWidth = sw;
    stats_.sceneHeight = sh;

    // Below the horizon the sky is all haze: clearing to its colour leaves the sky pass only the part
    // above.
    Color clear = !cam ? kNoCameraColor : (cam->sky ? cam->skyHorizon : cam->clearColor);
    auto clearTarget = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, offscreenPass ? target_->framebuffer() : 0);
        glViewport(0, 0, sw, sh);
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        glDepthMask(GL_TRUE);
        glStencilMask(0xff);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    };
    if (!cam) {
        clearTarget();
        return;
    }

    Transform& ct = cam->transform();
    gl::SceneView view;
    view.cameraPosition = ct.position();
    Quat camRot = ct.rotation();
    view.cameraForward = camRot.rotate({0, 0, 1});
    float aspect = float(width) / float(std::max(height, 1));
    float nearClip = std::max(cam->nearClip, 1e-3f);
    float farClip = cam->farClip;
    // Past the fog's end everything is fog-coloured: nothing there needs drawing.
    if (cam->fogEnd > cam->fogStart) farClip = std::min(farClip, std::max(cam->fogEnd, 0.0f) + 1.0f);
    farClip = std::max(farClip, nearClip * 1.01f);
    float fovY = std::clamp(cam->fieldOfView, 1.0f, 179.0f);
    view.viewProjection =
        gl::perspective(fovY, aspect, nearClip, farClip) * gl::viewMatrix(view.cameraPosition, camRot);
    view.viewRotationProjection =
        gl::perspective(fovY, aspect, nearClip, farClip) * gl::viewMatrix(Vec3{0, 0, 0}, camRot);
    view.cameraRotation = camRot;
    view.fovY = fovY;
    view.aspect = aspect;
    view.nearClip = nearClip;
    if (Light* sun = Light::sun(engine_)) {
        view.towardsSun = -sun->transform().forward();
        float k = std::max(sun->intensity, 0.0f);
        view.sunColor = {sun->color.r * k, sun->color.g * k, sun->color.b * k, 1};
    } else {
        // Without a light, a sun high behind the camera's right shoulder.
        view.towardsSun = Vec3{0.3f, 0.8f, -0.5f}.normalized();
        view.sunColor = {0.85f, 0.85f, 0.8f, 1};
    }
    view.ambient = {0.42f, 0.43f, 0.47f, 1};
    view.shadowMapSize = features.shadows ? features.shadowMapSize : 0;
    view.shadowSamples = features.shadowSamples;
    view.shadowsOnObjects = features.shadowsOnObjects;
    view.sunGlow = features.sunGlow;
    view.sky = cam->sky;
    view.skyHorizon = cam->skyHorizon;
    view.skyZenith = cam->skyZenith;
    view.fogStart = cam->fogStart;
    view.fogEnd = cam->fogEnd;
    view.fogColor = clear;

    items_.clear();
    const gl::Frustum frustum(view.viewProjection);
    cullFrustum_ = &frustum;
    cullCamera_ = view.cameraPosition;
    cullFarClip_ = farClip;
    cullShadowBox_ = gl::ScenePass::shadowBox(view);
    for (Scene* s : {&engine_.persistentScene(), &engine_.activeScene()})
        for (auto& root : s->roots()) collect(*root);
    cullFrustum_ = nullptr;
    // The shadow map is drawn before the frame's clear: switching targets after it would make a
    // software rasteriser carry the clear out at once instead of tile by tile as it draws.
    scene_->drawShadowMap(view, items_);
    clearTarget();
    scene_->draw(view, items_);
    stats_.drawCalls += scene_->stats().drawCalls;
    stats_.objects = scene_->stats().objects;
    stats_.culled = scene_->stats().culled;
    stats_.shadowDrawCalls = scene_->stats().shadowDrawCalls;
    stats_.shadowCasters = scene_->stats().shadowCasters;
    stats_.shadowMapDrawn = scene_->stats().shadowMapDrawn;
    stats_.shadowTexelsDrawn = scene_->stats().shadowTexelsDrawn;
    stats_.triangles = scene_->stats().triangles;
    stats_.shadowTriangles = scene_->stats().shadowTriangles;
    stats_.sunDrawn = scene_->stats().sunDrawn;

    stats_.offscreen = offscreenPass;
    if (offscreenPass) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        stats_.smoothedEdges = post_->present(*target_, width, height, features.smoothEdges);
        stats_.drawCalls++;
    }
    if (dirt && post_->overlayDirt(width, height, std::max(dirt->intensity, 0.0f) * 0.45f)) {
        stats_.lensDirt = true;
        stats_.drawCalls++;
    }
}

void Renderer::draw() {
    int width = window_.width(), height = window_.height();
    if (width <= 0 || height <= 0) return;
    stats_ = {};
    const unsigned long returnsBefore = gl::memoryReturnsAfterDraws();
    const bool returnAfterEachDraw = engine_.framesSinceSceneSwitch() < kReturnMemoryDrawFrames;
    const uint64_t faultsBefore = threadPageFaults();
    gl::setReturnMemoryAfterDraws(returnAfterEachDraw);
    stats_.quality = qualityOverride_ >= 0 ? std::min(qualityOverride_, QualitySettings::count() - 1)
                                           : QualitySettings::level();
    drawWorld(width, height, stats_.quality);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    painter_->paint(engine_, width, height);
    stats_.interfaceDrawCalls = painter_->drawCalls();
    gl::setReturnMemoryAfterDraws(false);
    // A later frame that meets new state has the driver compile too: it touches megabytes it had not
    // (the compiler's code comes back in, its scratch is fresh), and gives them back at its end.
    if (!returnAfterEachDraw && threadPageFaults() - faultsBefore > kCompilePages) gl::returnMemoryNow();
    stats_.memoryReturns = int(gl::memoryReturnsAfterDraws() - returnsBefore);
    ++framesDrawn_;
}

ImageData Renderer::readPixels() const {
    ImageData img;
    img.width = window_.width();
    img.height = window_.height();
    img.rgba.resize(size_t(img.width) * size_t(img.height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // OpenGL's rows run bottom to top.
    size_t row = size_t(img.width) * 4;
    for (int y = 0; y < img.height / 2; ++y) {
        uint8_t* a = &img.rgba[size_t(y) * row];
        uint8_t* b = &img.rgba[size_t(img.height - 1 - y) * row];
        std::swap_ranges(a, a + row, b);
    }
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

}  // namespace engine
