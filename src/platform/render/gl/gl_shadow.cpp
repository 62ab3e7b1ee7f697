#include "platform/render/gl/gl_shadow.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace engine::gl {

namespace {

// The box moves in steps of about this many metres.
constexpr float kStepMetres = 2.0f;

float snap(float v, float step) { return step > 0 ? std::round(v / step) * step : v; }

}  // namespace

bool LightFrustum::sameBoxAs(const LightFrustum& o) const {
    return valid == o.valid && mapSize == o.mapSize && halfSize == o.halfSize && depthBelow == o.depthBelow &&
           depthAbove == o.depthAbove && std::memcmp(centre, o.centre, sizeof centre) == 0 &&
           right == o.right && up == o.up && along == o.along;
}

bool LightFrustum::sphereOutside(Vec3 c, float r) const {
    float x = c.dot(right) - centre[0], y = c.dot(up) - centre[1], z = c.dot(along) - centre[2];
    return std::abs(x) > halfSize + r || std::abs(y) > halfSize + r || z < -depthAbove - r ||
           z > depthBelow + r;
}

TexelRect TexelRect::joined(const TexelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

TexelRect LightFrustum::texelRect(Vec3 c, float r) const {
    if (!valid || mapSize <= 0 || halfSize <= 0) return {};
    // The light's clip space runs -1..1 over the map's side, which the viewport lays over its texels.
    float perMetre = 0.5f * float(mapSize) / halfSize;
    float u = (c.dot(right) - centre[0] + halfSize) * perMetre;
    float v = (c.dot(up) - centre[1] + halfSize) * perMetre;
    float rt = std::max(r, 0.0f) * perMetre;
    auto lo = [&](float x) { return int(std::clamp(std::floor(x - rt) - 1.0f, 0.0f, float(mapSize))); };
    auto hi = [&](float x) { return int(std::clamp(std::ceil(x + rt) + 1.0f, 0.0f, float(mapSize))); };
    return {lo(u), lo(v), hi(u), hi(v)};
}

bool CasterPose::before(const CasterPose& a, const CasterPose& b) {
    if (a.mesh != b.mesh) return std::less<const void*>()(a.mesh, b.mesh);
    return std::memcmp(a.pose, b.pose, sizeof a.pose) < 0;
}

std::vector<TexelRect> changedRegions(const std::vector<CasterPose>& before,
                                      const std::vector<CasterPose>& after, size_t maxRegions) {
    std::vector<TexelRect> regions;
    auto add = [&](const TexelRect& r) {
        if (!r.empty()) regions.push_back(r);
    };
    // One walk through both sorted lists: what is in only one of them changed. Equal poses pair off one
    // for one, so two copies of a mesh standing in the same place count as two.
    size_t i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        if (j == after.size() || (i < before.size() && CasterPose::before(before[i], after[j]))) {
            add(before[i++].rect);
        } else if (i == before.size() || CasterPose::before(after[j], before[i])) {
            add(after[j++].rect);
        } else {
            ++i;
            ++j;
        }
    }
    // Join overlapping rects until none overlap: a joined rect may reach another.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t a = 0; a < regions.size() && !joined; ++a)
            for (size_t b = a + 1; b < regions.size(); ++b)
                if (regions[a].overlaps(regions[b])) {
                    regions[a] = regions[a].joined(regions[b]);
                    regions.erase(regions.begin() + long(b));
                    joined = true;
                    break;
                }
    }
    // Too many: join the pair whose joined rect adds the least area.
    maxRegions = std::max<size_t>(maxRegions, 1);
    while (regions.size() > maxRegions) {
        size_t bestA = 0, bestB = 1;
        long bestCost = -1;
        for (size_t a = 0; a < regions.size(); ++a)
            for (size_t b = a + 1; b < regions.size(); ++b) {
                long cost = regions[a].joined(regions[b]).area() - regions[a].area() - regions[b].area();
                if (bestCost < 0 || cost < bestCost) {
                    bestCost = cost;
                    bestA = a;
                    bestB = b;
                }
            }
        regions[bestA] = regions[bestA].joined(regions[bestB]);
        regions.erase(regions.begin() + long(bestB));
        // The joined rect may now overlap a third; keep them apart so no texel is drawn twice.
        for (size_t b = 0; b < regions.size();) {
            if (b != bestA && regions[bestA].overlaps(regions[b])) {
                regions[bestA] = regions[bestA].joined(regions[b]);
                regions.erase(regions.begin() + long(b));
                if (b < bestA) --bestA;
                b = 0;
            } else {
                ++b;
            }
        }
    }
    return regions;
}

LightFrustum fitLightFrustum(const ShadowFit& fit) {
    LightFrustum f;
    float len = fit.towardsSun.length();
    // A sun at or below the horizon lights nothing from above: no shadows.
    if (len <= 0 || fit.towardsSun.y / len < 0.02f || fit.mapSize <= 0) return f;
    f.along = -(fit.towardsSun / len);
    Vec3 reference = std::abs(f.along.z) < 0.99f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    f.right = reference.cross(f.along).normalized();
    f.up = f.along.cross(f.right);

    // The smallest sphere round the slice of the view from the near clip out to `distance`: its centre
    // lies on the view axis where the near and far corners are equally far, or at the far end.
    float n = std::max(fit.nearClip, 0.01f), d = std::max(fit.distance, n + 0.1f);
    float tanY = std::tan(std::clamp(fit.fovY, 1.0f, 179.0f) * kDegToRad * 0.5f);
    float tanX = tanY * std::max(fit.aspect, 0.01f);
    float k2 = tanX * tanX + tanY * tanY;
    float t = 0.5f * (d + n) * (1.0f + k2);
    float radius;
    if (t >= d) {
        t = d;
        radius = d * std::sqrt(k2);
    } else {
        radius = std::sqrt((t - n) * (t - n) + n * n * k2);
    }
    Vec3 forward = fit.cameraRotation.rotate({0, 0, 1});
    Vec3 centre = fit.cameraPosition + forward * t;

    f.mapSize = fit.mapSize;
    // The margin keeps the whole sphere inside however the snapped centre lies; the step is a whole
    // number of texels.
    float texel = 2.0f * (radius + kStepMetres) / float(fit.mapSize);
    float step = std::max(1.0f, std::round(kStepMetres / texel)) * texel;
    f.halfSize = radius + step;
    f.centre[0] = snap(centre.dot(f.right), step);
    f.centre[1] = snap(centre.dot(f.up), step);
    f.centre[2] = snap(centre.dot(f.along), kStepMetres);
    f.depthBelow = radius + kStepMetres;
    f.depthAbove = radius + kStepMetres + std::max(fit.casterReach, 0.0f);

    // clip = ((p·right - cx) / half, (p·up - cy) / half, (p·along - cz - mid) / halfDepth, 1)
    float mid = 0.5f * (f.depthBelow - f.depthAbove);
    float halfDepth = 0.5f * (f.depthBelow + f.depthAbove);
    const Vec3 rows[3] = {f.right / f.halfSize, f.up / f.halfSize, f.along / halfDepth};
    const float offsets[3] = {-f.centre[0] / f.halfSize, -f.centre[1] / f.halfSize,
                              -(f.centre[2] + mid) / halfDepth};
    Mat4& m = f.viewProjection;
    for (int r = 0; r < 3; ++r) {
        m.at(r, 0) = rows[r].x;
        m.at(r, 1) = rows[r].y;
        m.at(r, 2) = rows[r].z;
        m.at(r, 3) = offsets[r];
    }
    f.valid = true;
    return f;
}

ShadowMap::~ShadowMap() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (depth_) glDeleteTextures(1, &depth_);
}

bool ShadowMap::prepare(int size, bool linearCompare) {
    if (size == size_ && linearCompare == linear_ && fbo_) return true;
    if (size != size_ || !depth_) {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (depth_) glDeleteTextures(1, &depth_);
        fbo_ = depth_ = 0;
        glGenTextures(1, &depth_);
        glBindTexture(GL_TEXTURE_2D, depth_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
        if (!complete) {
            glDeleteFramebuffers(1, &fbo_);
            glDeleteTextures(1, &depth_);
            fbo_ = depth_ = 0;
            size_ = 0;
            return false;
        }
        size_ = size;
        haveContent_ = false;
    }
    glBindTexture(GL_TEXTURE_2D, depth_);
    GLint filter = linearCompare ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    linear_ = linearCompare;
    return true;
}

void ShadowMap::drawn(const LightFrustum& box) {
    box_ = box;
    haveContent_ = true;
    ++draws_;
}

}  // namespace engine::gl
