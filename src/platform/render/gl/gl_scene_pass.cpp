#include "platform/render/gl/gl_scene_pass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine::gl {

namespace {

// Shared by the lit programs and the shadow program: the instance's pose applied to the unit mesh.
constexpr const char* kInstanceHead = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec3 iPosition;
layout(location = 4) in vec4 iRotation;
layout(location = 5) in vec3 iScale;
layout(location = 6) in vec4 iColor;
uniform mat4 uViewProjection;
vec3 rotate(vec4 q, vec3 v) {
    vec3 t = 2.0 * cross(q.xyz, v);
    return v + q.w * t + cross(q.xyz, t);
}
)";

constexpr const char* kLitVertex = R"(
uniform vec3 uTowardsSun;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec2 uUvMode;  // x: 1 tiled in metres, 0 once per face; y: 1 / tile size in metres
out vec4 vColor;
out vec2 vUv;
void main() {
    vec3 local = aPosition * iScale;
    vec3 world = iPosition + rotate(iRotation, local);
    // Normals go through the inverse scale, so stretched boxes keep their faces' true normals.
    vec3 safeScale = sign(iScale) * max(abs(iScale), vec3(1e-4));
    vec3 n = normalize(rotate(iRotation, aNormal / safeScale));
    float lit = max(dot(n, uTowardsSun), 0.0);
    vColor = vec4(iColor.rgb * min(uAmbient + uSunColor * lit, vec3(1.0)), iColor.a);
    vec3 an = abs(aNormal);
    vec2 planar = (an.y >= an.x && an.y >= an.z) ? local.xz : (an.x >= an.z ? local.zy : local.xy);
    vUv = mix(aUv, planar * uUvMode.y, uUvMode.x);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

constexpr const char* kPlainFragment = R"(
in vec4 vColor;
in vec2 vUv;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; }
)";

constexpr const char* kTexturedFragment = R"(
uniform sampler2D uTexture;
in vec4 vColor;
in vec2 vUv;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

// Flattens the object onto the ground along the sun's rays.
constexpr const char* kShadowVertex = R"(
uniform vec3 uTowardsSun;
uniform float uGroundHeight;
void main() {
    vec3 world = iPosition + rotate(iRotation, aPosition * iScale);
    float h = max(world.y - uGroundHeight, 0.0);
    vec3 onGround = world - uTowardsSun * (h / uTowardsSun.y);
    onGround.y = uGroundHeight + 0.02;
    gl_Position = uViewProjection * vec4(onGround, 1.0);
}
)";

constexpr const char* kShadowFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(0.0, 0.0, 0.0, 0.38); }
)";

std::string concat(const char* a, const char* b) { return std::string(a) + b; }

}  // namespace

ScenePass::~ScenePass() {
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
}

void ScenePass::locate(Program& p, Uniforms& u) {
    u.viewProjection = p.uniform("uViewProjection");
    u.towardsSun = p.uniform("uTowardsSun");
    u.sunColor = p.uniform("uSunColor");
    u.ambient = p.uniform("uAmbient");
    u.uvMode = p.uniform("uUvMode");
    u.texture = p.uniform("uTexture");
    u.groundHeight = p.uniform("uGroundHeight");
    p.use();
    if (u.texture >= 0) glUniform1i(u.texture, 0);
}

bool ScenePass::init(std::string* error) {
    std::string lit = concat(kInstanceHead, kLitVertex);
    std::string shadow = concat(kInstanceHead, kShadowVertex);
    if (!plain_.build("plain", lit.c_str(), kPlainFragment, error)) return false;
    if (!textured_.build("textured", lit.c_str(), kTexturedFragment, error)) return false;
    if (!shadow_.build("shadow", shadow.c_str(), kShadowFragment, error)) return false;
    locate(plain_, plainU_);
    locate(textured_, texturedU_);
    locate(shadow_, shadowU_);
    glGenBuffers(1, &instanceBuffer_);
    return true;
}

void ScenePass::setCommon(const Program& p, const Uniforms& u, const SceneView& view) {
    p.use();
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, view.viewProjection.m);
    if (u.towardsSun >= 0) glUniform3f(u.towardsSun, view.towardsSun.x, view.towardsSun.y, view.towardsSun.z);
    if (u.sunColor >= 0) glUniform3f(u.sunColor, view.sunColor.r, view.sunColor.g, view.sunColor.b);
    if (u.ambient >= 0) glUniform3f(u.ambient, view.ambient.r, view.ambient.g, view.ambient.b);
    if (u.groundHeight >= 0) glUniform1f(u.groundHeight, view.groundHeight);
}

void ScenePass::bindInstances(const GpuMesh& mesh, int first) {
    glBindVertexArray(mesh.vao());
    auto at = [first](size_t member) {
        return reinterpret_cast<void*>(size_t(first) * sizeof(Instance) + member);
    };
    // No base-instance draws in ES 3.0: the instance attributes are pointed at the run instead.
    glVertexAttribPointer(kAttrInstancePosition, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          at(offsetof(Instance, position)));
    glVertexAttribPointer(kAttrInstanceRotation, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          at(offsetof(Instance, rotation)));
    glVertexAttribPointer(kAttrInstanceScale, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          at(offsetof(Instance, scale)));
    glVertexAttribPointer(kAttrInstanceColor, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          at(offsetof(Instance, color)));
}

void ScenePass::draw(const SceneView& view, std::vector<DrawItem>& items) {
    stats_ = {};
    Frustum frustum(view.viewProjection);
    auto end = std::partition(items.begin(), items.end(), [&](const DrawItem& it) {
        // Half the scaled diagonal of the mesh's box bounds it.
        Vec3 size{it.boundsSize.x * it.scale.x, it.boundsSize.y * it.scale.y, it.boundsSize.z * it.scale.z};
        Vec3 centre =
            it.position + it.rotation.rotate({it.boundsCentre.x * it.scale.x, it.boundsCentre.y * it.scale.y,
                                              it.boundsCentre.z * it.scale.z});
        return !frustum.sphereOutside(centre, 0.5f * size.length());
    });
    stats_.culled = int(items.end() - end);
    stats_.objects = int(end - items.begin());

    auto hasTexture = [](const DrawItem& it) { return it.texture && it.texture->texture; };
    for (auto it = items.begin(); it != end; ++it) {
        Vec3 d = it->position - view.cameraPosition;
        it->depth = d.dot(view.cameraForward);
    }
    // Opaque first, grouped by program, texture and mesh and near to far inside a group, so that the
    // depth test rejects hidden pixels before they are shaded; blended objects after, far to near.
    std::sort(items.begin(), end, [&](const DrawItem& a, const DrawItem& b) {
        bool ba = a.color.a < 0.999f, bb = b.color.a < 0.999f;
        if (ba != bb) return bb;
        if (ba) return a.depth > b.depth;
        if (a.background != b.background) return b.background;
        bool ta = hasTexture(a), tb = hasTexture(b);
        if (ta != tb) return tb;
        if (a.texture != b.texture) return a.texture < b.texture;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return a.depth < b.depth;
    });

    instances_.clear();
    runs_.clear();
    for (auto it = items.begin(); it != end; ++it) {
        bool blended = it->color.a < 0.999f;
        const TextureLibrary::Entry* tex = hasTexture(*it) ? it->texture : nullptr;
        if (runs_.empty() || runs_.back().mesh != it->mesh || runs_.back().texture != tex ||
            runs_.back().blended != blended || runs_.back().castsShadow != it->castsShadow)
            runs_.push_back({it->mesh, tex, int(instances_.size()), 0, blended, it->castsShadow});
        runs_.back().count++;
        instances_.push_back({{it->position.x, it->position.y, it->position.z},
                              {it->rotation.x, it->rotation.y, it->rotation.z, it->rotation.w},
                              {it->scale.x, it->scale.y, it->scale.z},
                              {it->color.r, it->color.g, it->color.b, it->color.a}});
    }
    if (instances_.empty()) return;

    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    size_t bytes = instances_.size() * sizeof(Instance);
    if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    // Orphaning: the driver may hand out fresh storage instead of waiting for the last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances_.data());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(kFrontFaceClockwise ? GL_CW : GL_CCW);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    drawRuns(view, false);
    if (view.shadows) drawShadows(view);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawRuns(view, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void ScenePass::drawRuns(const SceneView& view, bool blended) {
    const Program* current = nullptr;
    const TextureLibrary::Entry* boundTexture = nullptr;
    for (const Run& r : runs_) {
        if (r.blended != blended) continue;
        const Program* want = r.texture ? &textured_ : &plain_;
        const Uniforms& u = r.texture ? texturedU_ : plainU_;
        if (want != current) {
            setCommon(*want, u, view);
            current = want;
            boundTexture = nullptr;
            if (!r.texture) glUniform2f(u.uvMode, 0.0f, 1.0f);
        }
        if (r.texture && r.texture != boundTexture) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, r.texture->texture->id());
            bool tiled = r.texture->mapping == TextureMapping::Tiled;
            glUniform2f(u.uvMode, tiled ? 1.0f : 0.0f, 1.0f / std::max(r.texture->tileMetres, 1e-3f));
            boundTexture = r.texture;
        }
        bindInstances(*r.mesh, r.first);
        glDrawElementsInstanced(GL_TRIANGLES, r.mesh->indexCount(), GL_UNSIGNED_SHORT, nullptr, r.count);
        stats_.drawCalls++;
    }
}

void ScenePass::drawShadows(const SceneView& view) {
    // A sun close to the horizon would throw endless shadows; keep them at a sensible length.
    Vec3 sun = view.towardsSun;
    if (sun.y < 0.35f) sun = Vec3{sun.x, 0.35f, sun.z}.normalized();
    if (sun.y <= 0) return;
    SceneView v = view;
    v.towardsSun = sun;
    setCommon(shadow_, shadowU_, v);
    // Each pixel is darkened once however many shadows overlap it.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    for (const Run& r : runs_) {
        if (r.blended || !r.castsShadow) continue;
        bindInstances(*r.mesh, r.first);
        glDrawElementsInstanced(GL_TRIANGLES, r.mesh->indexCount(), GL_UNSIGNED_SHORT, nullptr, r.count);
        stats_.drawCalls++;
    }
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
}

}  // namespace engine::gl
