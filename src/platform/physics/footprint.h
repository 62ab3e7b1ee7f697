#pragma once
// The footprint of a collider's solid: the convex outline of its corners in a body's plane frame, as a
// Box2D polygon. Internal to the physics module.
#include <box2d/box2d.h>

namespace engine::physics_detail {

// Writes the convex hull of the points (at most 8) counter-clockwise into hull and returns its size;
// points closer than Box2D's linear slop count as one and nearly straight corners are dropped.
int convexHull(const b2Vec2* points, int count, b2Vec2* hull);

// A polygon for the outline. A degenerate one (a box of no width, seen edge-on) becomes the thinnest
// box Box2D accepts around the points, so that Box2D never sees a polygon it would reject.
b2PolygonShape footprintShape(const b2Vec2* hull, int count, const b2Vec2* points, int pointCount);

}  // namespace engine::physics_detail
