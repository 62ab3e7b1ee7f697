#include "platform/render/gl/gl_post.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/log.h"

namespace engine::gl {

namespace {

// One triangle that covers the screen, from the vertex index alone.
constexpr const char* kFullScreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Edge smoothing after Lottes' FXAA: the local edge direction from the luma of the four diagonal
// neighbours, and a blend along it. FXAA reads two filtered taps a sixth of the direction either side
// of the pixel. With the taps kept within a texel of it, their mean is a weighted sum of the pixel, its
// four side neighbours and one diagonal pair, all on whole texels: on a software rasteriser a filtered
// read costs about four unfiltered ones, so the nine plain fetches take half the time of the taps.
// The reads go through a nearest sampler at the pixel's centre with constant offsets, not texelFetch:
// a software rasteriser has a fast path for those (no bounds checks; the sampler clamps at the edges)
// that takes a third off the whole pass. Fewer taps before the branch measured hardly cheaper: a block of
// pixels pays for the branch whenever one of them takes it.
constexpr const char* kPostFragment = R"(
uniform sampler2D uSource;
in vec2 vUv;
layout(location = 0) out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
#ifdef SMOOTH_EDGES
    // The source has the output's size, so every neighbour sits on a whole texel. Rows run upwards:
    // n is the row above.
    vec3 m = textureLod(uSource, vUv, 0.0).rgb;
    vec3 nw = textureLodOffset(uSource, vUv, 0.0, ivec2(-1, 1)).rgb;
    vec3 ne = textureLodOffset(uSource, vUv, 0.0, ivec2(1, 1)).rgb;
    vec3 sw = textureLodOffset(uSource, vUv, 0.0, ivec2(-1, -1)).rgb;
    vec3 se = textureLodOffset(uSource, vUv, 0.0, ivec2(1, -1)).rgb;
    float lNW = luma(nw), lNE = luma(ne), lSW = luma(sw), lSE = luma(se), lM = luma(m);
    float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
    float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
    vec3 color = m;
    if (lMax - lMin > max(0.0312, lMax * 0.125)) {
        // Across the luma gradient, that is along the edge.
        vec2 dir = vec2((lNW + lNE) - (lSW + lSE), (lNW + lSW) - (lNE + lSE));
        float reduce = max((lNW + lNE + lSW + lSE) * 0.03125, 1.0 / 128.0);
        float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
        vec2 d = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * (1.0 / 6.0);
        vec3 n = textureLodOffset(uSource, vUv, 0.0, ivec2(0, 1)).rgb;
        vec3 s = textureLodOffset(uSource, vUv, 0.0, ivec2(0, -1)).rgb;
        vec3 e = textureLodOffset(uSource, vUv, 0.0, ivec2(1, 0)).rgb;
        vec3 w = textureLodOffset(uSource, vUv, 0.0, ivec2(-1, 0)).rgb;
        // Each tap's bilinear weights, the two taps' corners mirrored through the pixel; past a texel
        // the taps stop (FXAA reaches a third further on the longest edges).
        vec3 pair = d.x * d.y > 0.0 ? ne + sw : nw + se;
        vec2 a = min(abs(d), vec2(1.0));
        color = m * ((1.0 - a.x) * (1.0 - a.y)) + (e + w) * (0.5 * a.x * (1.0 - a.y)) +
                (n + s) * (0.5 * (1.0 - a.x) * a.y) + pair * (0.5 * a.x * a.y);
    }
#else
    // An explicit level spares the rasteriser the derivatives it would take to choose one.
    vec3 color = textureLod(uSource, vUv, 0.0).rgb;
#endif
    fragColor = vec4(color, 1.0);
}
)";

// The dirt's pass covers only the cells of its grid with dirt in them, given in clip space with the dirt
// at each corner.
constexpr const char* kDirtVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in float aDirt;
out float vDirt;
void main() {
    vDirt = aDirt;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

// Lens dirt over the finished picture, blended as picture * (1 + dirt): it shows where the picture is
// bright, as light scattering on a smudged lens would, and needs no copy of the picture to read. The
// dirt comes in from the grid's corners, one channel (it is one tint throughout): a software rasteriser
// pays far more for a texture read at each pixel than for the blend, which was most of the pass.
constexpr const char* kDirtFragment = R"(
uniform float uDirtStrength;
uniform vec3 uDirtTint;
in float vDirt;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vec4(uDirtTint * (vDirt * uDirtStrength), 1.0);
}
)";

}  // namespace

DirtMesh dirtMesh(const ImageData& dirt, int width, int height) {
    DirtMesh mesh;
    if (dirt.empty() || width <= 0 || height <= 0) return mesh;
    // The dirt as the texture unit would filter it up to the picture, at a point in pixels (rows from
    // the bottom; the image's first row is the picture's bottom one): bilinear, clamped at the edges.
    auto red = [&](int x, int y) {
        x = std::clamp(x, 0, dirt.width - 1);
        y = std::clamp(y, 0, dirt.height - 1);
        return float(dirt.rgba[(size_t(y) * size_t(dirt.width) + size_t(x)) * 4]) / 255.0f;
    };
    auto filtered = [&](float px, float py) {
        float u = px * float(dirt.width) / float(width) - 0.5f, v = py * float(dirt.height) / float(height) - 0.5f;
        int x0 = int(std::floor(u)), y0 = int(std::floor(v));
        float fx = u - float(x0), fy = v - float(y0);
        float low = red(x0, y0) + (red(x0 + 1, y0) - red(x0, y0)) * fx;
        float high = red(x0, y0 + 1) + (red(x0 + 1, y0 + 1) - red(x0, y0 + 1)) * fx;
        return low + (high - low) * fy;
    };
    const float cell = float(width) / float(kDirtColumns);
    const int columns = kDirtColumns, rows = std::max(1, int(std::ceil(float(height) / cell - 1e-3f)));
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            float px = std::min(float(c) * cell, float(width)), py = std::min(float(r) * cell, float(height));
            mesh.vertices.insert(mesh.vertices.end(), {-1.0f + 2.0f * px / float(width),
                                                       -1.0f + 2.0f * py / float(height), filtered(px, py)});
        }
    auto at = [&](int c, int r) { return uint32_t(r * (columns + 1) + c); };
    auto value = [&](uint32_t i) { return mesh.vertices[size_t(i) * 3 + 2]; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const uint32_t a = at(c, r), b = at(c + 1, r), d = at(c + 1, r + 1), e = at(c, r + 1);
            // The dirt inside a cell runs between its corners': clean corners, a clean cell.
            if (value(a) <= 0 && value(b) <= 0 && value(d) <= 0 && value(e) <= 0) continue;
            mesh.indices.insert(mesh.indices.end(), {a, b, d, a, d, e});
        }
    return mesh;
}

PostPass::~PostPass() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (dirtVao_) glDeleteVertexArrays(1, &dirtVao_);
    if (dirtVertices_) glDeleteBuffers(1, &dirtVertices_);
    if (dirtIndices_) glDeleteBuffers(1, &dirtIndices_);
    if (nearest_) glDeleteSamplers(1, &nearest_);
}

bool PostPass::build(Variant& v, const char* name, const char* defines, std::string* error) {
    std::string fragment = std::string(defines) + (v.dirtOnly ? kDirtFragment : kPostFragment);
    if (!v.program.build(name, v.dirtOnly ? kDirtVertex : kFullScreenVertex, fragment.c_str(), error))
        return false;
    v.source = v.program.uniform("uSource");
    v.dirtStrength = v.program.uniform("uDirtStrength");
    v.dirtTint = v.program.uniform("uDirtTint");
    v.program.use();
    if (v.source >= 0) glUniform1i(v.source, 0);
    // The dirt's green and blue are its red scaled by these.
    if (v.dirtTint >= 0) glUniform3f(v.dirtTint, kDirtTint[0], kDirtTint[1], kDirtTint[2]);
    return true;
}

bool PostPass::init(std::string* error) {
    // A driver that cannot build the copy fails the start with its reason. The copy itself is built on
    // first use, like the effects: most quality levels never draw with it (the world goes straight to
    // the window, or through an effect).
    if (!Program::check("copy", kFullScreenVertex, kPostFragment, error)) return false;
    glGenVertexArrays(1, &vao_);
    // The smoothing reads the source texel for texel; the source itself stays filtered for the copy
    // that scales it up at the lower levels.
    glGenSamplers(1, &nearest_);
    glSamplerParameteri(nearest_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

PostPass::Variant* PostPass::ready(Variant& v, const char* name, const char* defines) {
    if (!v.tried) {
        v.tried = true;
        std::string why;
        v.built = build(v, name, defines, &why);
        if (!v.built) log::warn("post effect ", name, ": ", why, "; drawing without it");
    }
    return v.built ? &v : nullptr;
}

void PostPass::prepareDirt(int width, int height) {
    if (dirtVao_ && dirtWidth_ == width && dirtHeight_ == height) return;
    const DirtMesh mesh = dirtMesh(makeProceduralTexture("lens_dirt").image, width, height);
    if (!dirtVao_) {
        glGenVertexArrays(1, &dirtVao_);
        glGenBuffers(1, &dirtVertices_);
        glGenBuffers(1, &dirtIndices_);
        glBindVertexArray(dirtVao_);
        glBindBuffer(GL_ARRAY_BUFFER, dirtVertices_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, 3 * sizeof(float),
                              reinterpret_cast<void*>(2 * sizeof(float)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dirtIndices_);
    } else {
        glBindVertexArray(dirtVao_);
        glBindBuffer(GL_ARRAY_BUFFER, dirtVertices_);
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(float)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    dirtIndexCount_ = int(mesh.indices.size());
    dirtWidth_ = width;
    dirtHeight_ = height;
}

bool PostPass::present(const RenderTarget& source, int width, int height, bool smoothEdges) {
    Variant* v = nullptr;
    if (smoothEdges) v = ready(smooth_, "smooth edges", "#define SMOOTH_EDGES 1\n");
    if (!v) v = ready(copy_, "copy", "");
    if (!v) return false;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    v->program.use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source.colorTexture());
    bool nearest = v != &copy_;
    if (nearest) glBindSampler(0, nearest_);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    drawn();
    glBindVertexArray(0);
    if (nearest) glBindSampler(0, 0);
    return v == &smooth_;
}

bool PostPass::overlayDirt(int width, int height, float strength) {
    if (strength <= 0) return false;
    dirtOver_.dirtOnly = true;
    Variant* v = ready(dirtOver_, "lens dirt", "");
    if (!v) return false;
    prepareDirt(width, height);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    // picture * dirt + picture
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ONE);
    v->program.use();
    glUniform1f(v->dirtStrength, strength);
    glBindVertexArray(dirtVao_);
    if (dirtIndexCount_ > 0) {
        glDrawElements(GL_TRIANGLES, dirtIndexCount_, GL_UNSIGNED_INT, nullptr);
        drawn();
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    return true;
}

}  // namespace engine::gl
