#pragma once
// The sun's shadow map: a square depth texture seen along the sun's rays through an orthographic box
// fitted round the part of the camera's view near the camera (where the bus is), and the bookkeeping
// that draws it again only when something in it moved or the box itself stepped on.
//
// The box is a sphere's bounds, so turning the camera does not change its size, and its centre moves
// in whole steps of a few metres (a whole number of texels): between steps the same scene gives the
// same depth texels, so a still scene needs no new map and static shadows do not crawl as the bus
// drives.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/gl/gl_math.h"

namespace engine::gl {

// A rectangle of the map's texels, x0..x1 and y0..y1 half open, rows counted from the bottom as
// viewports and scissors count them.
struct TexelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long area() const { return empty() ? 0 : long(x1 - x0) * long(y1 - y0); }
    bool overlaps(const TexelRect& o) const {
        return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    // The smallest rectangle holding both.
    TexelRect joined(const TexelRect& o) const;
    bool operator==(const TexelRect& o) const = default;
};

struct LightFrustum {
    Mat4 viewProjection;                   // world to the light's clip space, depth -1 (towards the sun) .. 1
    Vec3 right, up, along;                 // the box's axes; `along` is the way the light travels
    float centre[3] = {0, 0, 0};           // in those axes, snapped to the step
    float halfSize = 0;                    // of the square the map covers, metres
    float depthBelow = 0, depthAbove = 0;  // the box's extent along the rays from its centre
    int mapSize = 0;
    bool valid = false;

    bool sameBoxAs(const LightFrustum& o) const;
    // True when a sphere lies wholly outside the box (it can neither cast nor receive in the map).
    bool sphereOutside(Vec3 centre, float radius) const;
    // World metres per texel.
    float texelSize() const { return mapSize > 0 ? 2.0f * halfSize / float(mapSize) : 0.0f; }
    // The texels a sphere can cover in the map, with a texel to spare on every side, clipped to it.
    TexelRect texelRect(Vec3 centre, float radius) const;
};

// One caster as the map last saw it: its mesh, its pose and the texels it may cover. Lists of them are
// kept in `before()` order, so that two frames' lists compare in one walk.
struct CasterPose {
    const void* mesh = nullptr;
    float pose[10] = {};  // position, rotation, scale
    TexelRect rect;

    static bool before(const CasterPose& a, const CasterPose& b);
};

// Where two frames' maps can differ: the rects of the casters that left, came or moved (a moved caster
// left its old pose and came in its new one), overlapping ones joined, and no more than `maxRegions`
// (the closest are joined until they fit). Both lists in `CasterPose::before` order.
std::vector<TexelRect> changedRegions(const std::vector<CasterPose>& before,
                                      const std::vector<CasterPose>& after, size_t maxRegions);

struct ShadowFit {
    Vec3 towardsSun{0, 1, 0};
    Vec3 cameraPosition;
    Quat cameraRotation;
    float fovY = 60;  // degrees
    float aspect = 16.0f / 9.0f;
    float nearClip = 0.3f;
    float distance = 50;  // the view is shadowed out to this distance from the camera
    // Casters up to this far towards the sun from the box still throw their shadow into it.
    float casterReach = 80;
    int mapSize = 1024;
};

LightFrustum fitLightFrustum(const ShadowFit& fit);

class ShadowMap {
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // (Re)creates the depth texture for a side of `size` texels; false when the driver cannot draw to
    // it. Filtering: linear depth compares (2x2 in one fetch) or the nearest texel.
    bool prepare(int size, bool linearCompare);
    // Whether the map holds a whole drawing for this box, so that redrawing the changed parts of it
    // brings it up to date.
    bool holds(const LightFrustum& box) const { return haveContent_ && box.sameBoxAs(box_); }
    void drawn(const LightFrustum& box);
    unsigned framebuffer() const { return fbo_; }
    unsigned texture() const { return depth_; }
    int size() const { return size_; }
    // Times the map has been drawn since it was made.
    uint64_t draws() const { return draws_; }

private:
    unsigned fbo_ = 0, depth_ = 0;
    int size_ = 0;
    bool linear_ = false;
    bool haveContent_ = false;
    LightFrustum box_;
    uint64_t draws_ = 0;
};

}  // namespace engine::gl
