#pragma once
// The sky behind the world: a dome coloured from a pale horizon up to a deeper zenith, and the sun's
// disc (with a soft glow when asked). Drawn after the opaque objects just inside the far plane, so that
// only the pixels no object covers are touched, and cheap on them: the dome's colour is worked out per
// vertex and only the sun's small square does any sums per pixel.
#include <string>

#include "platform/core/math.h"
#include "platform/render/gl/gl_math.h"
#include "platform/render/gl/gl_program.h"

namespace engine::gl {

struct SkyView {
    Mat4 viewRotationProjection;  // the camera's projection and turn, without its position
    Color horizon{0.8f, 0.87f, 0.93f, 1};
    Color zenith{0.32f, 0.53f, 0.8f, 1};
    Vec3 towardsSun{0, 1, 0};
    Color sunColor{1, 1, 1, 1};
    bool sunGlow = false;
};

// Whether any of the square round `centre` (corners centre ± right ± up) can show in the view: false
// when all four corners lie beyond the same edge of it, or behind the eye.
bool squareInView(const Mat4& viewRotationProjection, Vec3 centre, Vec3 right, Vec3 up);

class SkyPass {
public:
    SkyPass() = default;
    ~SkyPass();
    SkyPass(const SkyPass&) = delete;
    SkyPass& operator=(const SkyPass&) = delete;

    bool init(std::string* error);
    // Expects depth testing on with GL_LEQUAL; leaves depth writes and blending off. Returns the draw
    // calls made.
    int draw(const SkyView& view);
    // Whether the last draw drew the sun: it is left out while its square lies outside the view.
    bool sunDrawn() const { return sunDrawn_; }
    // Whether the sun's program is built (it is built when the sun first comes into view).
    bool sunProgramBuilt() const { return sunBuilt_; }

private:
    bool sunReady();

    Program dome_, sun_;
    bool sunTried_ = false, sunBuilt_ = false, sunDrawn_ = false;
    int domeMatrix_ = -1, horizon_ = -1, zenith_ = -1;
    int sunMatrix_ = -1, sunCentre_ = -1, sunRight_ = -1, sunUp_ = -1, sunColor_ = -1, sunDisc_ = -1,
        sunGlow_ = -1;
    unsigned domeVao_ = 0, domeVbo_ = 0, domeIbo_ = 0, sunVao_ = 0;
    int domeIndices_ = 0;
};

}  // namespace engine::gl
