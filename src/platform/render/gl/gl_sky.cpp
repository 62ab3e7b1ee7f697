#include "platform/render/gl/gl_sky.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace engine::gl {

namespace {

// Rings of the dome by elevation in degrees, close together low down where the gradient is steep. It
// stops at the horizon: the frame is cleared to the horizon's colour, and the lower half of the screen,
// where the ground always is, then costs the sky nothing.
constexpr float kRings[] = {0, 3, 7, 13, 21, 32, 46, 63, 90};
constexpr int kSegments = 24;

// Just inside the far plane: in front of the cleared depth, behind every object.
constexpr const char* kFar = "0.999999";

const std::string kDomeVertex = std::string(R"(
layout(location = 0) in vec3 aDirection;
uniform mat4 uViewRotationProjection;
uniform vec3 uHorizon;
uniform vec3 uZenith;
out vec3 vColor;
void main() {
    // The square root keeps the pale band low and wide, as haze does.
    vColor = mix(uHorizon, uZenith, sqrt(max(aDirection.y, 0.0)));
    vec4 p = uViewRotationProjection * vec4(aDirection, 1.0);
    gl_Position = vec4(p.xy, p.w * )") +
                                kFar + R"(, p.w);
}
)";

constexpr const char* kDomeFragment = R"(
in vec3 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// A square facing the camera round the sun's direction, corners from the vertex number.
const std::string kSunVertex = std::string(R"(
uniform mat4 uViewRotationProjection;
uniform vec3 uSunCentre;
uniform vec3 uSunRight;  // scaled to half the square's side
uniform vec3 uSunUp;
out vec2 vUv;
void main() {
    vUv = vec2(gl_VertexID == 1 || gl_VertexID == 3 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0);
    vec4 p = uViewRotationProjection * vec4(uSunCentre + vUv.x * uSunRight + vUv.y * uSunUp, 1.0);
    gl_Position = vec4(p.xy, p.w * )") +
                               kFar + R"(, p.w);
}
)";

constexpr const char* kSunFragment = R"(
uniform vec3 uSunColor;
uniform float uDisc;  // the disc's radius as a fraction of the square's half side
uniform float uGlow;
in vec2 vUv;
layout(location = 0) out vec4 fragColor;
void main() {
    float r = length(vUv);
    float disc = 1.0 - smoothstep(uDisc * 0.8, uDisc, r);
    float g = max(1.0 - r, 0.0);
    fragColor = vec4(uSunColor * (disc + uGlow * 0.3 * g * g * g), 1.0);
}
)";

// Angular sizes, degrees: the disc is drawn larger than the real sun's half degree so that it reads.
constexpr float kDiscDegrees = 1.3f;
constexpr float kGlowDegrees = 14.0f;

}  // namespace

SkyPass::~SkyPass() {
    if (domeVao_) glDeleteVertexArrays(1, &domeVao_);
    if (sunVao_) glDeleteVertexArrays(1, &sunVao_);
    if (domeVbo_) glDeleteBuffers(1, &domeVbo_);
    if (domeIbo_) glDeleteBuffers(1, &domeIbo_);
}

bool SkyPass::init(std::string* error) {
    if (!dome_.build("sky", kDomeVertex.c_str(), kDomeFragment, error)) return false;
    // A driver that cannot build the sun fails the start with its reason. Its program is built when the
    // sun first comes into view: a level whose sun stays above the view never holds it.
    if (!Program::check("sun", kSunVertex.c_str(), kSunFragment, error)) return false;
    domeMatrix_ = dome_.uniform("uViewRotationProjection");
    horizon_ = dome_.uniform("uHorizon");
    zenith_ = dome_.uniform("uZenith");

    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    constexpr int rings = int(std::size(kRings));
    for (int r = 0; r < rings; ++r) {
        float e = kRings[r] * kDegToRad;
        for (int s = 0; s <= kSegments; ++s) {
            float a = 2.0f * kPi * float(s) / float(kSegments);
            vertices.insert(vertices.end(),
                            {std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)});
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            auto at = [](int ring, int seg) { return uint16_t(ring * (kSegments + 1) + seg); };
            indices.insert(indices.end(), {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s),
                                           at(r + 1, s + 1), at(r, s + 1)});
        }
    domeIndices_ = int(indices.size());
    glGenVertexArrays(1, &domeVao_);
    glGenBuffers(1, &domeVbo_);
    glGenBuffers(1, &domeIbo_);
    glBindVertexArray(domeVao_);
    glBindBuffer(GL_ARRAY_BUFFER, domeVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, domeIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glBindVertexArray(0);
    // Core profiles draw nothing without a vertex array bound, even one without attributes.
    glGenVertexArrays(1, &sunVao_);
    return true;
}

bool SkyPass::sunReady() {
    if (!sunTried_) {
        sunTried_ = true;
        std::string why;
        sunBuilt_ = sun_.build("sun", kSunVertex.c_str(), kSunFragment, &why);
        if (!sunBuilt_) {
            log::warn("sun shader: ", why, "; drawing the sky without the sun");
            return false;
        }
        sunMatrix_ = sun_.uniform("uViewRotationProjection");
        sunCentre_ = sun_.uniform("uSunCentre");
        sunRight_ = sun_.uniform("uSunRight");
        sunUp_ = sun_.uniform("uSunUp");
        sunColor_ = sun_.uniform("uSunColor");
        sunDisc_ = sun_.uniform("uDisc");
        sunGlow_ = sun_.uniform("uGlow");
    }
    return sunBuilt_;
}

bool squareInView(const Mat4& viewRotationProjection, Vec3 centre, Vec3 right, Vec3 up) {
    int beyond[5] = {0, 0, 0, 0, 0};
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
            float c[4];
            viewRotationProjection.transform(centre + right * sx + up * sy, c);
            beyond[0] += c[0] < -c[3];
            beyond[1] += c[0] > c[3];
            beyond[2] += c[1] < -c[3];
            beyond[3] += c[1] > c[3];
            beyond[4] += c[3] <= 0;
        }
    for (int b : beyond)
        if (b == 4) return false;
    return true;
}

int SkyPass::draw(const SkyView& v) {
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    dome_.use();
    glUniformMatrix4fv(domeMatrix_, 1, GL_FALSE, v.viewRotationProjection.m);
    glUniform3f(horizon_, v.horizon.r, v.horizon.g, v.horizon.b);
    glUniform3f(zenith_, v.zenith.r, v.zenith.g, v.zenith.b);
    glBindVertexArray(domeVao_);
    glDrawElements(GL_TRIANGLES, domeIndices_, GL_UNSIGNED_SHORT, nullptr);
    drawn();
    int calls = 1;

    sunDrawn_ = false;
    float len = v.towardsSun.length();
    if (len > 0) {
        Vec3 centre = v.towardsSun / len;
        Vec3 reference = std::abs(centre.y) < 0.99f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
        Vec3 right = reference.cross(centre).normalized(), up = centre.cross(right);
        float half = std::tan((v.sunGlow ? kGlowDegrees : kDiscDegrees) * kDegToRad);
        right *= half;
        up *= half;
        sunDrawn_ = squareInView(v.viewRotationProjection, centre, right, up) && sunReady();
        if (sunDrawn_) {
            sun_.use();
            glUniformMatrix4fv(sunMatrix_, 1, GL_FALSE, v.viewRotationProjection.m);
            glUniform3f(sunCentre_, centre.x, centre.y, centre.z);
            glUniform3f(sunRight_, right.x, right.y, right.z);
            glUniform3f(sunUp_, up.x, up.y, up.z);
            // The disc is the sun's own colour brightened towards white.
            Color s = v.sunColor;
            glUniform3f(sunColor_, std::min(s.r + 0.3f, 1.0f), std::min(s.g + 0.3f, 1.0f),
                        std::min(s.b + 0.25f, 1.0f));
            glUniform1f(sunDisc_, v.sunGlow ? std::tan(kDiscDegrees * kDegToRad) / half : 1.0f);
            glUniform1f(sunGlow_, v.sunGlow ? 1.0f : 0.0f);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glBindVertexArray(sunVao_);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            drawn();
            glDisable(GL_BLEND);
            ++calls;
        }
    }
    glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
    return calls;
}

}  // namespace engine::gl
