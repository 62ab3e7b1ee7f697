#include "platform/render/gl/gl_scene_pass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/core/log.h"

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

// Light is worked out per vertex: a software rasteriser pays for every operation on every pixel. With
// shadows the vertex also passes how dark full shade is, and the pixel darkens by how little of the sun
// its shadow-map lookup sees.
constexpr const char* kLitVertex = R"(
uniform vec3 uTowardsSun;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec2 uUvMode;  // x: 1 tiled in metres, 0 once per face; y: 1 / tile size in metres
uniform vec4 uDepthAxis;  // xyz: the camera's forward, w: minus its distance along it from the origin
uniform vec2 uFog;  // fog = depth * x + y, clamped
uniform vec3 uFogColor;
out vec4 vColor;
out vec2 vUv;
#ifdef PIXEL_DEPTH
// Distance along the view: linear in the world, so exact per vertex; fog and the shadows' fade follow
// from it per pixel.
out float vDepth;
#elif defined(TEXTURED)
out float vFog;
#endif
#if SHADOW_SAMPLES > 0
uniform mat4 uLightViewProjection;  // to the map's texture coordinates and depth, 0..1
uniform float uNormalOffset;
// xyz: where in the map; w: the share of the light left in full shade (one number for all three
// channels: the sun and the ambient light are near grey).
out vec4 vShadow;
#endif
void main() {
    vec3 local = aPosition * iScale;
    vec3 world = iPosition + rotate(iRotation, local);
    // Normals go through the inverse scale, so stretched boxes keep their faces' true normals.
    vec3 safeScale = sign(iScale) * max(abs(iScale), vec3(1e-4));
    vec3 n = normalize(rotate(iRotation, aNormal / safeScale));
    float lit = max(dot(n, uTowardsSun), 0.0);
    vec3 light = min(uAmbient + uSunColor * lit, vec3(1.0));
    vColor = vec4(iColor.rgb * light, iColor.a);
#if SHADOW_SAMPLES > 0
    // Looked up a little off the surface, so that a face does not shadow itself.
    vShadow.xyz = (uLightViewProjection * vec4(world + n * uNormalOffset, 1.0)).xyz;
    vShadow.w = min(uAmbient.g, 1.0) / max(light.g, 1e-3);
#endif
    vec3 an = abs(aNormal);
    vec2 planar = (an.y >= an.x && an.y >= an.z) ? local.xz : (an.x >= an.z ? local.zy : local.xy);
    vUv = mix(aUv, planar * uUvMode.y, uUvMode.x);
    float depth = dot(world, uDepthAxis.xyz) + uDepthAxis.w;
#ifdef PIXEL_DEPTH
    vDepth = depth;
#else
    // Objects are small beside the fog's span: its amount per vertex, clamped there, is near enough.
    float fog = clamp(depth * uFog.x + uFog.y, 0.0, 1.0);
#ifdef TEXTURED
    vFog = fog;
#else
    vColor.rgb = mix(vColor.rgb, uFogColor, fog);
#endif
#endif
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

constexpr const char* kLitFragment = R"(
uniform vec3 uFogColor;
uniform vec2 uFog;
#ifdef TEXTURED
uniform sampler2D uTexture;
#endif
in vec4 vColor;
in vec2 vUv;
#ifdef PIXEL_DEPTH
in float vDepth;
#elif defined(TEXTURED)
in float vFog;
#endif
layout(location = 0) out vec4 fragColor;
#if SHADOW_SAMPLES > 0
uniform highp sampler2DShadow uShadowMap;
uniform vec2 uShadowFade;  // 1 - fade = depth * x + y: shadows thin out before the map's edge
in vec4 vShadow;
#endif
void main() {
    vec4 c = vColor;
#if SHADOW_SAMPLES > 0
    float sun = texture(uShadowMap, vShadow.xyz);
    sun = max(sun, clamp(vDepth * uShadowFade.x + uShadowFade.y, 0.0, 1.0));
    c.rgb *= mix(vShadow.w, 1.0, sun);
#endif
#ifdef TEXTURED
    c *= texture(uTexture, vUv);
#endif
#ifdef PIXEL_DEPTH
    c.rgb = mix(c.rgb, uFogColor, clamp(vDepth * uFog.x + uFog.y, 0.0, 1.0));
#elif defined(TEXTURED)
    c.rgb = mix(c.rgb, uFogColor, vFog);
#endif
    fragColor = c;
}
)";

// Depth only, for the shadow map.
constexpr const char* kDepthVertex = R"(
void main() {
    vec3 world = iPosition + rotate(iRotation, aPosition * iScale);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

constexpr const char* kDepthFragment = R"(
void main() {}
)";

constexpr int kSampleCounts[3] = {0, 1, 4};

std::string defines(bool textured, int variant, bool ground) {
    std::string d = "#define SHADOW_SAMPLES " + std::to_string(kSampleCounts[variant]) + "\n";
    if (textured) d += "#define TEXTURED 1\n";
    // Large sheets span the fog from end to end, and the shadows' fade needs the depth too.
    if (ground || variant > 0) d += "#define PIXEL_DEPTH 1\n";
    return d;
}

std::string concat(const char* a, const char* b) { return std::string(a) + b; }

// The ground and what lies flat on it, such as road slabs and kerbs: long and low.
bool liesFlat(const DrawItem& it) {
    if (it.background) return true;
    float height = std::abs(it.boundsSize.y * it.scale.y);
    float extent = std::max(std::abs(it.boundsSize.x * it.scale.x), std::abs(it.boundsSize.z * it.scale.z));
    return height <= 0.5f && extent >= 2.0f;
}

// Half the scaled diagonal of the mesh's box bounds it.
void boundingSphere(const DrawItem& it, Vec3& centre, float& radius) {
    Vec3 size{it.boundsSize.x * it.scale.x, it.boundsSize.y * it.scale.y, it.boundsSize.z * it.scale.z};
    centre = it.position + it.rotation.rotate({it.boundsCentre.x * it.scale.x, it.boundsCentre.y * it.scale.y,
                                               it.boundsCentre.z * it.scale.z});
    radius = 0.5f * size.length();
}

}  // namespace

ScenePass::~ScenePass() {
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
    if (casterBuffer_) glDeleteBuffers(1, &casterBuffer_);
}

void ScenePass::locate(Program& p, Uniforms& u) {
    u.viewProjection = p.uniform("uViewProjection");
    u.towardsSun = p.uniform("uTowardsSun");
    u.sunColor = p.uniform("uSunColor");
    u.ambient = p.uniform("uAmbient");
    u.uvMode = p.uniform("uUvMode");
    u.texture = p.uniform("uTexture");
    u.depthAxis = p.uniform("uDepthAxis");
    u.fog = p.uniform("uFog");
    u.shadowFade = p.uniform("uShadowFade");
    u.fogColor = p.uniform("uFogColor");
    u.lightViewProjection = p.uniform("uLightViewProjection");
    u.shadowMap = p.uniform("uShadowMap");
    u.normalOffset = p.uniform("uNormalOffset");
    p.use();
    if (u.texture >= 0) glUniform1i(u.texture, 0);
    if (u.shadowMap >= 0) glUniform1i(u.shadowMap, 1);
}

int ScenePass::shadowVariant(int samples) {
    if (samples <= 0) return 0;
    return samples < 4 ? 1 : 2;
}

ScenePass::Lit* ScenePass::lit(bool textured, int variant, bool ground) {
    // With shadows every program takes the depth per pixel, so the ground's program is the same as
    // the others': built once, as each linked program holds megabytes in a software driver.
    if (variant > 0) ground = false;
    Lit& l = lit_[textured][variant][ground];
    if (!l.tried) {
        l.tried = true;
        std::string head = defines(textured, variant, ground), why;
        std::string vertex = head + kInstanceHead + kLitVertex, fragment = head + kLitFragment;
        l.built = l.program.build(textured ? "textured" : "plain", vertex.c_str(), fragment.c_str(), &why);
        if (l.built)
            locate(l.program, l.u);
        else
            log::warn("scene shader: ", why, variant > 0 ? "; drawing without shadows" : "");
    }
    return l.built ? &l : nullptr;
}

bool ScenePass::init(std::string* error) {
    // A driver that cannot build the lit shader fails the start with its reason. The lit programs
    // themselves are built on first use: the levels with shadows never draw with the plain one.
    {
        std::string head = defines(false, 0, false);
        std::string vertex = head + kInstanceHead + kLitVertex, fragment = head + kLitFragment;
        if (!Program::check("plain", vertex.c_str(), fragment.c_str(), error)) return false;
    }
    std::string depth = concat(kInstanceHead, kDepthVertex);
    if (!depth_.build("shadow depth", depth.c_str(), kDepthFragment, error)) return false;
    depthViewProjection_ = depth_.uniform("uViewProjection");
    if (!sky_.init(error)) return false;
    glGenBuffers(1, &instanceBuffer_);
    glGenBuffers(1, &casterBuffer_);
    return true;
}

void ScenePass::setCommon(const Program& p, const Uniforms& u, const SceneView& view) {
    p.use();
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, view.viewProjection.m);
    if (u.towardsSun >= 0) glUniform3f(u.towardsSun, view.towardsSun.x, view.towardsSun.y, view.towardsSun.z);
    if (u.sunColor >= 0) glUniform3f(u.sunColor, view.sunColor.r, view.sunColor.g, view.sunColor.b);
    if (u.ambient >= 0) glUniform3f(u.ambient, view.ambient.r, view.ambient.g, view.ambient.b);
    if (u.depthAxis >= 0)
        glUniform4f(u.depthAxis, view.cameraForward.x, view.cameraForward.y, view.cameraForward.z,
                    -view.cameraForward.dot(view.cameraPosition));
    if (u.fog >= 0) {
        float span = view.fogEnd - view.fogStart;
        if (span > 0)
            glUniform2f(u.fog, 1.0f / span, -view.fogStart / span);
        else
            glUniform2f(u.fog, 0, 0);
    }
    if (u.shadowFade >= 0) {
        // Full shadows to 70% of the shadowed distance, none at its end, which the map still covers.
        float end = view.shadowDistance, begin = 0.7f * end;
        glUniform2f(u.shadowFade, 1.0f / (end - begin), -begin / (end - begin));
    }
    if (u.fogColor >= 0) glUniform3f(u.fogColor, view.fogColor.r, view.fogColor.g, view.fogColor.b);
    if (u.lightViewProjection >= 0) {
        // From the light's clip space (-1..1) to the map's texture coordinates and depth (0..1).
        Mat4 m = lightBox_.viewProjection;
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col) m.at(r, col) = 0.5f * m.at(r, col) + 0.5f * m.at(3, col);
        glUniformMatrix4fv(u.lightViewProjection, 1, GL_FALSE, m.m);
    }
    if (u.normalOffset >= 0) glUniform1f(u.normalOffset, 1.5f * lightBox_.texelSize());
}

void ScenePass::upload(unsigned buffer, size_t& capacity, const std::vector<Instance>& data) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    size_t bytes = data.size() * sizeof(Instance);
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    // Orphaning: the driver may hand out fresh storage instead of waiting for the last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data.data());
}

ScenePass::Instance ScenePass::instanceOf(const DrawItem& it) {
    return {{it.position.x, it.position.y, it.position.z},
            {it.rotation.x, it.rotation.y, it.rotation.z, it.rotation.w},
            {it.scale.x, it.scale.y, it.scale.z},
            {it.color.r, it.color.g, it.color.b, it.color.a}};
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

LightFrustum ScenePass::shadowBox(const SceneView& view) {
    if (view.shadowMapSize <= 0) return {};
    ShadowFit fit;
    fit.towardsSun = view.towardsSun;
    fit.cameraPosition = view.cameraPosition;
    fit.cameraRotation = view.cameraRotation;
    fit.fovY = view.fovY;
    fit.aspect = view.aspect;
    fit.nearClip = view.nearClip;
    fit.distance = view.shadowDistance;
    fit.mapSize = view.shadowMapSize;
    return fitLightFrustum(fit);
}

void ScenePass::updateShadowMap(const SceneView& view, const std::vector<DrawItem>& items) {
    lightBox_ = shadowBox(view);
    int variant = shadowVariant(view.shadowSamples);
    for (bool textured : {false, true})
        if (!lit(textured, variant, false)) return;
    if (!lightBox_.valid) return;
    if (!shadowMap_.prepare(view.shadowMapSize, view.shadowSamples >= 4)) return;

    // Casters are chosen by the light's box, not the camera's view: a building behind the camera
    // still throws its shadow across the street ahead.
    casters_.clear();
    poses_.clear();
    for (const DrawItem& it : items) {
        if (!it.castsShadow || !it.mesh || it.color.a < 0.999f) continue;
        Vec3 centre;
        float radius;
        boundingSphere(it, centre, radius);
        if (lightBox_.sphereOutside(centre, radius)) continue;
        CasterPose pose;
        pose.mesh = it.mesh;
        Instance in = instanceOf(it);
        std::memcpy(pose.pose, in.position, sizeof in.position);
        std::memcpy(pose.pose + 3, in.rotation, sizeof in.rotation);
        std::memcpy(pose.pose + 7, in.scale, sizeof in.scale);
        pose.rect = lightBox_.texelRect(centre, radius);
        poses_.push_back(pose);
        casters_.push_back(&it);
    }
    // Sorted by mesh (one instanced draw per mesh) and then by pose, the order in which the last
    // frame's casters are kept.
    order_.resize(poses_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
        if (CasterPose::before(poses_[a], poses_[b])) return true;
        if (CasterPose::before(poses_[b], poses_[a])) return false;
        return a < b;
    });
    sortedPoses_.clear();
    for (size_t k : order_) sortedPoses_.push_back(poses_[k]);
    shadowStats_.shadowCasters = int(casters_.size());
    shadowsOn_ = true;
    variant_ = variant;

    // While the box stays put, only the texels that casters left and entered are cleared and drawn
    // again, with every caster that reaches into them: the result is the same as drawing the whole
    // map, at the cost of the bus's patch of it. Nothing changed, nothing is drawn.
    const long mapArea = long(shadowMap_.size()) * long(shadowMap_.size());
    std::vector<TexelRect> regions;
    bool partial = false;
    if (shadowMap_.holds(lightBox_)) {
        regions = changedRegions(drawnPoses_, sortedPoses_, kMaxShadowRegions);
        if (regions.empty()) return;
        long changed = 0;
        for (const TexelRect& r : regions) changed += r.area();
        partial = 2 * changed <= mapArea;
    }
    if (!partial) regions.assign(1, {0, 0, shadowMap_.size(), shadowMap_.size()});

    GLint framebuffer = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowMap_.framebuffer());
    glViewport(0, 0, shadowMap_.size(), shadowMap_.size());
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Both faces: thin signs and open model parts must cast too.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glPolygonOffset(1.5f, 4.0f);
    if (partial) glEnable(GL_SCISSOR_TEST);
    for (const TexelRect& region : regions) {
        if (partial) glScissor(region.x0, region.y0, region.x1 - region.x0, region.y1 - region.y0);
        glClear(GL_DEPTH_BUFFER_BIT);
        shadowStats_.shadowTexelsDrawn += region.area();
        casterInstances_.clear();
        casterRuns_.clear();
        for (size_t k : order_) {
            if (partial && !poses_[k].rect.overlaps(region)) continue;
            const DrawItem* it = casters_[k];
            if (casterRuns_.empty() || casterRuns_.back().mesh != it->mesh)
                casterRuns_.push_back(
                    {it->mesh, nullptr, int(casterInstances_.size()), 0, false, false, false});
            casterRuns_.back().count++;
            casterInstances_.push_back(instanceOf(*it));
        }
        if (casterInstances_.empty()) continue;
        glEnable(GL_POLYGON_OFFSET_FILL);
        upload(casterBuffer_, casterCapacity_, casterInstances_);
        depth_.use();
        glUniformMatrix4fv(depthViewProjection_, 1, GL_FALSE, lightBox_.viewProjection.m);
        for (const Run& r : casterRuns_) {
            bindInstances(*r.mesh, r.first);
            glDrawElementsInstanced(GL_TRIANGLES, r.mesh->indexCount(), GL_UNSIGNED_SHORT, nullptr, r.count);
            drawn();
            shadowStats_.shadowDrawCalls++;
            shadowStats_.shadowTriangles += long(r.mesh->indexCount() / 3) * r.count;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (partial) glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    shadowMap_.drawn(lightBox_);
    drawnPoses_.swap(sortedPoses_);
    shadowStats_.shadowMapDrawn = true;
}

void ScenePass::drawShadowMap(const SceneView& view, const std::vector<DrawItem>& items) {
    shadowStats_ = {};
    shadowsOn_ = false;
    variant_ = 0;
    if (view.shadowMapSize > 0) updateShadowMap(view, items);
}

void ScenePass::draw(const SceneView& view, std::vector<DrawItem>& items) {
    stats_ = shadowStats_;

    Frustum frustum(view.viewProjection);
    auto end = std::partition(items.begin(), items.end(), [&](const DrawItem& it) {
        Vec3 centre;
        float radius;
        boundingSphere(it, centre, radius);
        return !frustum.sphereOutside(centre, radius);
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

    // Cheaper levels shadow only the ground, the streets and what else lies flat on them: on a software
    // rasteriser each lookup is paid per pixel. For the same reason an object wholly past the shadows'
    // fade, where every pixel is in full sun, is drawn without the lookup, by the program that differs
    // from the shadowed one in that alone (the fog still per pixel): the picture is the same.
    auto pastShadows = [&](const DrawItem& it) {
        Vec3 centre;
        float radius;
        boundingSphere(it, centre, radius);
        return (centre - view.cameraPosition).dot(view.cameraForward) - radius >= view.shadowDistance;
    };
    auto receives = [&](const DrawItem& it) {
        return shadowsOn_ && (view.shadowsOnObjects || liesFlat(it)) && !pastShadows(it);
    };
    auto pixelFog = [&](const DrawItem& it) { return liesFlat(it) || (shadowsOn_ && view.shadowsOnObjects); };
    instances_.clear();
    runs_.clear();
    for (auto it = items.begin(); it != end; ++it) {
        bool blended = it->color.a < 0.999f;
        const TextureLibrary::Entry* tex = hasTexture(*it) ? it->texture : nullptr;
        const bool receiving = receives(*it), ground = pixelFog(*it);
        if (runs_.empty() || runs_.back().mesh != it->mesh || runs_.back().texture != tex ||
            runs_.back().blended != blended || runs_.back().receivesShadow != receiving ||
            runs_.back().ground != ground)
            runs_.push_back({it->mesh, tex, int(instances_.size()), 0, blended, receiving, ground});
        runs_.back().count++;
        instances_.push_back(instanceOf(*it));
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(kFrontFaceClockwise ? GL_CW : GL_CCW);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    if (!instances_.empty()) {
        upload(instanceBuffer_, instanceCapacity_, instances_);
        if (shadowsOn_) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, shadowMap_.texture());
            glActiveTexture(GL_TEXTURE0);
        }
        drawRuns(view, false);
    }
    if (view.sky) {
        SkyView sky;
        sky.viewRotationProjection = view.viewRotationProjection;
        sky.horizon = view.skyHorizon;
        sky.zenith = view.skyZenith;
        sky.towardsSun = view.towardsSun;
        sky.sunColor = view.sunColor;
        sky.sunGlow = view.sunGlow;
        stats_.drawCalls += sky_.draw(sky);
        stats_.sunDrawn = sky_.sunDrawn();
    }
    if (!instances_.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        drawRuns(view, true);
        glDisable(GL_BLEND);
    }
    glDepthMask(GL_TRUE);
    if (shadowsOn_) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    glBindVertexArray(0);
}

void ScenePass::drawRuns(const SceneView& view, bool blended) {
    const Lit* current = nullptr;
    const TextureLibrary::Entry* boundTexture = nullptr;
    for (const Run& r : runs_) {
        if (r.blended != blended) continue;
        // Shadows are on only once their variants are built; a plain variant that failed to build
        // on first use (the reason is logged) leaves its runs undrawn.
        const Lit* want = lit(r.texture != nullptr, r.receivesShadow ? variant_ : 0, r.ground);
        if (!want) continue;
        if (want != current) {
            setCommon(want->program, want->u, view);
            current = want;
            boundTexture = nullptr;
            if (!r.texture) glUniform2f(want->u.uvMode, 0.0f, 1.0f);
        }
        if (r.texture && r.texture != boundTexture) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, r.texture->texture->id());
            bool tiled = r.texture->mapping == TextureMapping::Tiled;
            glUniform2f(want->u.uvMode, tiled ? 1.0f : 0.0f, 1.0f / std::max(r.texture->tileMetres, 1e-3f));
            boundTexture = r.texture;
        }
        bindInstances(*r.mesh, r.first);
        glDrawElementsInstanced(GL_TRIANGLES, r.mesh->indexCount(), GL_UNSIGNED_SHORT, nullptr, r.count);
        drawn();
        stats_.drawCalls++;
        stats_.triangles += long(r.mesh->indexCount() / 3) * r.count;
    }
}

}  // namespace engine::gl
