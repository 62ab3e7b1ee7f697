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

// The dirt's pass covers only the parts of the screen with dirt in them, in quads given in clip space.
constexpr const char* kDirtVertex = R"(
layout(location = 0) in vec2 aPosition;
out vec2 vUv;
void main() {
    vUv = aPosition * 0.5 + 0.5;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

// Lens dirt over the finished picture, blended as picture * (1 + dirt): it shows where the picture is
// bright, as light scattering on a smudged lens would, and needs no copy of the picture to read. The
// dirt comes stretched to the output's size already, in one channel, so one nearest read of a byte
// gets it.
constexpr const char* kDirtFragment = R"(
uniform sampler2D uDirt;
uniform float uDirtStrength;
uniform vec3 uDirtTint;
in vec2 vUv;
layout(location = 0) out vec4 fragColor;
void main() {
    float dirt = textureLod(uDirt, vUv, 0.0).r;
    fragColor = vec4(uDirtTint * (dirt * uDirtStrength), 1.0);
}
)";

}  // namespace

std::vector<float> dirtCells(const ImageData& dirt, int width, int height) {
    std::vector<float> quads;
    if (dirt.empty() || width <= 0 || height <= 0) return quads;
    // The dirt's texels that a run of output pixels [p0, p1) reads when filtered up: for each pixel the
    // two either side of its centre, clamped at the edges.
    auto texels = [](int p0, int p1, int out, int in, int& t0, int& t1) {
        auto at = [&](int p) { return (float(p) + 0.5f) * float(in) / float(out) - 0.5f; };
        t0 = std::clamp(int(std::floor(at(p0))), 0, in - 1);
        t1 = std::clamp(int(std::floor(at(p1 - 1))) + 1, 0, in - 1);
    };
    auto clip = [](int p, int size) { return -1.0f + 2.0f * float(p) / float(size); };
    const int columns = (width + kDirtCell - 1) / kDirtCell;
    for (int y0 = 0; y0 < height; y0 += kDirtCell) {
        const int y1 = std::min(height, y0 + kDirtCell);
        int ty0, ty1;
        texels(y0, y1, height, dirt.height, ty0, ty1);
        int runStart = -1;
        for (int c = 0; c <= columns; ++c) {
            bool dirty = false;
            if (c < columns) {
                const int x0 = c * kDirtCell, x1 = std::min(width, x0 + kDirtCell);
                int tx0, tx1;
                texels(x0, x1, width, dirt.width, tx0, tx1);
                for (int ty = ty0; ty <= ty1 && !dirty; ++ty)
                    for (int tx = tx0; tx <= tx1 && !dirty; ++tx)
                        dirty = dirt.rgba[(size_t(ty) * size_t(dirt.width) + size_t(tx)) * 4] != 0;
            }
            if (dirty && runStart < 0) runStart = c;
            if (!dirty && runStart >= 0) {
                // One quad for the run of dirty cells along the row.
                const float l = clip(runStart * kDirtCell, width), r = clip(std::min(width, c * kDirtCell), width);
                const float b = clip(y0, height), t = clip(y1, height);
                quads.insert(quads.end(), {l, b, r, b, r, t, l, b, r, t, l, t});
                runStart = -1;
            }
        }
    }
    return quads;
}

PostPass::~PostPass() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (dirtVao_) glDeleteVertexArrays(1, &dirtVao_);
    if (dirtQuads_) glDeleteBuffers(1, &dirtQuads_);
    if (nearest_) glDeleteSamplers(1, &nearest_);
    releaseDirt();
}

void PostPass::releaseDirt() {
    if (dirtFramebuffer_) glDeleteFramebuffers(1, &dirtFramebuffer_);
    if (dirtStretched_) glDeleteTextures(1, &dirtStretched_);
    dirtFramebuffer_ = dirtStretched_ = 0;
    dirtWidth_ = dirtHeight_ = 0;
}

bool PostPass::build(Variant& v, const char* name, const char* defines, std::string* error) {
    std::string fragment = std::string(defines) + (v.dirtOnly ? kDirtFragment : kPostFragment);
    if (!v.program.build(name, v.dirtOnly ? kDirtVertex : kFullScreenVertex, fragment.c_str(), error))
        return false;
    v.source = v.program.uniform("uSource");
    v.dirt = v.program.uniform("uDirt");
    v.dirtStrength = v.program.uniform("uDirtStrength");
    v.dirtTint = v.program.uniform("uDirtTint");
    v.program.use();
    if (v.source >= 0) glUniform1i(v.source, 0);
    if (v.dirt >= 0) glUniform1i(v.dirt, 0);
    // The dirt texture's green and blue are its red scaled by these.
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

// Filtering the small dirt texture up to the screen at every pixel of every frame was a sixth of a
// frame on a software rasteriser; filtered once into a screen-sized copy, the same picture costs a fetch.
// The copy keeps one byte a pixel (the dirt is one tint throughout) and no depth buffer: at 1280x720
// that is 0.9 MB instead of 7.4 MB.
bool PostPass::stretchDirt(int width, int height) {
    if (dirtStretched_ && dirtWidth_ == width && dirtHeight_ == height) return true;
    releaseDirt();
    // Made once for each screen size, for the stretch and for the cells; the small texture is needed
    // only by the stretch.
    const ImageData dirt = makeProceduralTexture("lens_dirt").image;
    const Texture source(dirt, false);
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    glGenTextures(1, &dirtStretched_);
    glBindTexture(GL_TEXTURE_2D, dirtStretched_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &dirtFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, dirtFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dirtStretched_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
        releaseDirt();
        return false;
    }
    dirtWidth_ = width;
    dirtHeight_ = height;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    Variant* copy = ready(copy_, "copy", "");
    if (copy) {
        copy->program.use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source.id());
        glBindVertexArray(vao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        // Stretched once for a screen size, while the frames go through the dirt's own program.
        copy_.program.release();
        copy_.tried = false;
        drawn();  // what the draw's compile and the program held
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    if (!copy) {
        releaseDirt();
        return false;
    }
    const std::vector<float> quads = dirtCells(dirt, width, height);
    dirtVertices_ = int(quads.size() / 2);
    if (!dirtVao_) {
        glGenVertexArrays(1, &dirtVao_);
        glGenBuffers(1, &dirtQuads_);
        glBindVertexArray(dirtVao_);
        glBindBuffer(GL_ARRAY_BUFFER, dirtQuads_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        glBindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, dirtQuads_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(float)), quads.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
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
    if (!stretchDirt(width, height)) return false;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    // picture * dirt + picture
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ONE);
    v->program.use();
    glUniform1f(v->dirtStrength, strength);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, dirtStretched_);
    glBindVertexArray(dirtVao_);
    if (dirtVertices_ > 0) {
        glDrawArrays(GL_TRIANGLES, 0, dirtVertices_);
        drawn();
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    return true;
}

}  // namespace engine::gl
