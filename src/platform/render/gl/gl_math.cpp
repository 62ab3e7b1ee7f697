/*
 * Builds the projection and view matrices, which combine as projection * view to take world points
 * to clip space.
 */
#include "platform/render/gl/gl_math.h"

#include <cmath>

namespace engine::gl {

Mat4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip) {
    Mat4 p;
    float f = 1.0f / std::tan(fovYDegrees * kDegToRad * 0.5f);
    p.m[0] = f / aspect;
    p.m[5] = f;
    // With near 1 and far 3 this is -2 and m[14] is -3: z = -1 gives depth -1/1 = -1, z = -3 gives
    // 3/3 = 1.
    p.m[10] = (farClip + nearClip) / (nearClip - farClip);
    p.m[11] = -1.0f;
    p.m[14] = 2.0f * farClip * nearClip / (nearClip - farClip);
    // Clears the identity's 1, so that w is -z alone.
    p.m[15] = 0.0f;
    return p;
}

Mat4 viewMatrix(Vec3 pos, Quat rot) {
    Vec3 right = rot.rotate({1, 0, 0});
    Vec3 up = rot.rotate({0, 1, 0});
    Vec3 fwd = rot.rotate({0, 0, 1});
    Mat4 v;
    const Vec3 rows[3] = {right, up, -fwd};
    for (int r = 0; r < 3; ++r) {
        v.at(r, 0) = rows[r].x;
        v.at(r, 1) = rows[r].y;
        v.at(r, 2) = rows[r].z;
        v.at(r, 3) = -rows[r].dot(pos);
    }
    return v;
}

}  // namespace engine::gl
