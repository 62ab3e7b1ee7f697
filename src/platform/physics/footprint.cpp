#include "platform/physics/footprint.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {

float cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

}  // namespace

int convexHull(const b2Vec2* points, int count, b2Vec2* hull) {
    // Andrew's monotone chain: sorted input makes the result independent of the corners' order.
    b2Vec2 sorted[b2_maxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count && i < b2_maxPolygonVertices; ++i) sorted[n++] = points[i];
    std::sort(sorted, sorted + n, [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Box2D welds points this close; doing it first keeps its own hull equal to ours.
    const float weld = b2_linearSlop * b2_linearSlop;
    int unique = 0;
    for (int i = 0; i < n; ++i) {
        bool dup = false;
        for (int j = 0; j < unique && !dup; ++j) dup = b2DistanceSquared(sorted[i], sorted[j]) < weld;
        if (!dup) sorted[unique++] = sorted[i];
    }
    n = unique;
    if (n < 3) {
        std::copy(sorted, sorted + n, hull);
        return n;
    }
    // A corner bending by less than this area is taken as straight.
    const float straight = b2_linearSlop * b2_linearSlop;
    b2Vec2 chain[2 * b2_maxPolygonVertices];
    int k = 0;
    for (int i = 0; i < n; ++i) {
        while (k >= 2 && cross(chain[k - 2], chain[k - 1], sorted[i]) <= straight) --k;
        chain[k++] = sorted[i];
    }
    for (int i = n - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && cross(chain[k - 2], chain[k - 1], sorted[i]) <= straight) --k;
        chain[k++] = sorted[i];
    }
    int size = k - 1;  // the last point repeats the first
    std::copy(chain, chain + std::max(size, 0), hull);
    return std::max(size, 0);
}

b2PolygonShape footprintShape(const b2Vec2* hull, int count, const b2Vec2* points, int pointCount) {
    b2PolygonShape shape;
    float area = 0;
    for (int i = 0; i + 2 < count; ++i) area += cross(hull[0], hull[i + 1], hull[i + 2]);
    if (count >= 3 && area > 2.0f * b2_linearSlop * b2_linearSlop) {
        shape.Set(hull, count);
        return shape;
    }
    b2Vec2 lo = points[0], hi = points[0];
    for (int i = 1; i < pointCount; ++i) {
        lo = b2Min(lo, points[i]);
        hi = b2Max(hi, points[i]);
    }
    float hx = std::max(0.5f * (hi.x - lo.x), b2_linearSlop);
    float hy = std::max(0.5f * (hi.y - lo.y), b2_linearSlop);
    shape.SetAsBox(hx, hy, 0.5f * (lo + hi), 0.0f);
    return shape;
}

}  // namespace engine::physics_detail
