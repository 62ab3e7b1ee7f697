#include "platform/core/math.h"

namespace engine {

Quat Quat::axisAngle(Vec3 axis, float degrees) {
    Vec3 n = axis.normalized();
    float h = degrees * kDegToRad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

namespace {

// axisAngle for an axis of unit length, which normalising would leave exactly as it is: the same
// numbers without the square root and the divisions.
Quat unitAxisAngle(Vec3 n, float degrees) {
    float h = degrees * kDegToRad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

}  // namespace

Quat Quat::fromEuler(Vec3 d) {
    // Applied to a vector: first Z, then X, then Y.
    return unitAxisAngle({0, 1, 0}, d.y) * unitAxisAngle({1, 0, 0}, d.x) * unitAxisAngle({0, 0, 1}, d.z);
}

Vec3 Quat::toEuler() const {
    // Inverse of fromEuler (Y * X * Z order), read off the rotation matrix. Pitch comes from atan2 of
    // its sine and cosine, not asin: asin loses most of its precision near straight up or down. Only
    // at the pole itself are yaw and roll one freedom, which goes to yaw.
    float sinX = 2.0f * (w * x - y * z);
    float m02 = 2.0f * (x * z + w * y);
    float m22 = 1.0f - 2.0f * (x * x + y * y);
    float cosX = std::sqrt(m02 * m02 + m22 * m22);
    float ex = std::atan2(sinX, cosX);
    float ey, ez;
    if (cosX > 1e-6f) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    } else {
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
        ez = 0.0f;
    }
    auto wrap = [](float deg) {
        float r = std::fmod(deg, 360.0f);
        return r < 0 ? r + 360.0f : r;
    };
    return {wrap(ex * kRadToDeg), wrap(ey * kRadToDeg), wrap(ez * kRadToDeg)};
}

}  // namespace engine
