#pragma once
// Column-major 4x4 matrices as OpenGL takes them, and the one place where the engine's axes meet
// OpenGL's: the view matrix.
#include <cmath>

#include "platform/core/math.h"

namespace engine::gl {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
                r.at(rr, c) = s;
            }
        return r;
    }
    // Transforms a point; returns clip coordinates (x, y, z, w).
    void transform(Vec3 p, float out[4]) const {
        for (int r = 0; r < 4; ++r) out[r] = at(r, 0) * p.x + at(r, 1) * p.y + at(r, 2) * p.z + at(r, 3);
    }
};

// OpenGL's perspective projection (eye looks down -Z, depth -1..1); fovY in degrees.
Mat4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip);

// The engine's camera looks along its forward axis (+Z in its own frame) with +X to its right and +Y up;
// OpenGL's eye looks down -Z with +X right. The view matrix therefore maps a world point to
// (right·d, up·d, -forward·d) with d relative to the camera. That Z flip mirrors the scene, so triangles
// that the engine's meshes wind counter-clockwise (seen from outside, in the engine's axes) reach the
// screen clockwise: see kFrontFaceClockwise.
Mat4 viewMatrix(Vec3 cameraPosition, Quat cameraRotation);
inline constexpr bool kFrontFaceClockwise = true;

// Planes of the view frustum from the combined matrix (each row combination gives one plane).
struct Frustum {
    float p[6][4];
    explicit Frustum(const Mat4& m) {
        for (int i = 0; i < 3; ++i)
            for (int s = 0; s < 2; ++s) {
                float sign = s ? -1.0f : 1.0f;
                float* pl = p[i * 2 + s];
                for (int c = 0; c < 4; ++c) pl[c] = m.at(3, c) + sign * m.at(i, c);
                float len = std::sqrt(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2]);
                if (len > 0)
                    for (int c = 0; c < 4; ++c) pl[c] /= len;
            }
    }
    bool sphereOutside(Vec3 c, float r) const {
        for (auto& pl : p)
            if (pl[0] * c.x + pl[1] * c.y + pl[2] * c.z + pl[3] < -r) return true;
        return false;
    }
};

}  // namespace engine::gl
