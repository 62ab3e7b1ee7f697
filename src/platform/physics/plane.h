#pragma once
// The one place where the game's ground plane meets Box2D's plane. Internal to the physics module.
//
// World X is Box2D x and world Z is Box2D y. Box2D's third axis is then x × y = X × Z = -Y, so a
// positive Box2D angle turns about -Y, which is a negative yaw: angle = -yaw. The same holds for
// angular velocity and torque. With this, an object's local +X (right) is the body's local +x and its
// local +Z (forward) is the body's local +y: a yaw of 90 gives angle -pi/2, which turns local +y onto
// +x, i.e. forward onto world +X, as the yaw says.
#include <box2d/box2d.h>

#include <cmath>

#include "platform/core/math.h"

namespace engine::plane {

inline b2Vec2 toPlane(Vec3 v) { return {v.x, v.z}; }
inline Vec3 fromPlane(b2Vec2 p, float y) { return {p.x, y, p.y}; }

inline float angleOfYaw(float yawDegrees) { return -yawDegrees * kDegToRad; }

// In [0, 360), like Transform's Euler angles.
inline float yawOfAngle(float angle) {
    float yaw = std::fmod(-angle * kRadToDeg, 360.0f);
    if (yaw < 0) yaw += 360.0f;
    if (yaw >= 360.0f) yaw -= 360.0f;
    return yaw;
}

// Degrees per second about +Y <-> Box2D radians per second.
inline float yawRateOf(float angularVelocity) { return -angularVelocity * kRadToDeg; }
inline float angularVelocityOf(float yawRate) { return -yawRate * kDegToRad; }

// A torque about +Y (positive turns +Z towards +X) <-> Box2D torque.
inline float torqueOfYaw(float yawTorque) { return -yawTorque; }

// The angle equal to target modulo a full turn that lies nearest to current: a body teleported to a
// yaw keeps its accumulated angle continuous.
inline float nearestAngle(float current, float target) {
    float d = std::remainder(target - current, 2.0f * b2_pi);
    return current + d;
}

}  // namespace engine::plane
