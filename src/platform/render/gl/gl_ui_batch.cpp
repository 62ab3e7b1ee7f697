/*
 * Gathers quads in CPU vectors and draws them as indexed triangles with blending. init comes first
 * and needs a current GL context; then each frame runs begin, add or addQuad, and draw. Both
 * adders end in push, which appends four vertices and extends the last run, or opens a new one
 * when the texture changes. draw uploads the vertices and walks the runs in the order they were
 * added, so later quads cover earlier ones.
 */
#include "platform/render/gl/gl_ui_batch.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>

namespace engine::gl {

namespace {

// Pixels become clip coordinates with y turned over: on an 800 by 600 screen, (200, 150) gives
// (-0.5, 0.5).
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

constexpr const char* kFragment = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
// Interface textures have no mipmaps: an explicit level spares computing derivatives.
void main() { fragColor = vColor * textureLod(uTexture, vUv, 0.0); }
)";

// Adding 0.5 rounds to the nearest byte instead of down: 0.5 gives 128, not 127.
uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

UiBatch::~UiBatch() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (white_) glDeleteTextures(1, &white_);
}

bool UiBatch::init(std::string* error) {
    if (!program_.build("interface", kVertex, kFragment, error)) return false;
    screenUniform_ = program_.uniform("uScreen");
    program_.use();
    glUniform1i(program_.uniform("uTexture"), 0);

    // push puts this texel in place of texture 0; multiplying by white leaves the vertex colour as
    // it is, so plain and textured quads share one shader.
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    // Each glVertexAttribPointer records the buffer bound at that moment, so vbo_ is bound before
    // them.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, rgba)));
    // The vertex array remembers this binding, so it is made while vao_ is bound, and draw reaches
    // ibo_ by binding vao_ alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBindVertexArray(0);
    return true;
}

void UiBatch::begin(int screenWidth, int screenHeight) {
    width_ = screenWidth;
    height_ = screenHeight;
    vertices_.clear();
    runs_.clear();
    drawCalls_ = 0;
}

void UiBatch::add(ScreenRect r, Color color, unsigned texture, float u0, float v0, float u1, float v1) {
    if (r.w <= 0 || r.h <= 0) return;
    push({{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}},
         {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, color, texture);
}

void UiBatch::addQuad(const Vec2 (&corners)[4], const Vec2 (&uv)[4], Color color, unsigned texture) {
    push(corners, uv, color, texture);
}

void UiBatch::push(const Vec2 (&corners)[4], const Vec2 (&uv)[4], Color color, unsigned texture) {
    if (color.a <= 0) return;
    if (texture == 0) texture = white_;
    // Only neighbours share a run, as order decides what covers what: textures A, B, A make three
    // runs. A run's first counts quads, so with 8 vertices stored it is 2.
    if (runs_.empty() || runs_.back().texture != texture)
        runs_.push_back({texture, int(vertices_.size() / 4), 0});
    runs_.back().count++;
    Vertex v{};
    v.rgba[0] = toByte(color.r);
    v.rgba[1] = toByte(color.g);
    v.rgba[2] = toByte(color.b);
    v.rgba[3] = toByte(color.a);
    for (int i = 0; i < 4; ++i) {
        v.x = corners[i].x;
        v.y = corners[i].y;
        v.u = uv[i].x;
        v.v = uv[i].y;
        vertices_.push_back(v);
    }
}

void UiBatch::draw() {
    if (runs_.empty()) return;
    int quads = int(vertices_.size() / 4);
    glBindVertexArray(vao_);
    if (quads > indexQuads_) {
        // Quad indices never change; they grow with the busiest frame so far (16-bit: 16384 quads).
        indexQuads_ = std::min(std::max(quads, indexQuads_ * 2), 16384);
        std::vector<uint16_t> idx;
        idx.reserve(size_t(indexQuads_) * 6);
        // Quad 1 gets 4, 5, 6, 4, 6, 7. The last of 16384 quads ends at index 65535, the largest
        // uint16_t.
        for (int q = 0; q < indexQuads_; ++q)
            for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(uint16_t(q * 4 + k));
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint16_t)), idx.data(),
                     GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    size_t bytes = vertices_.size() * sizeof(Vertex);
    if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
    // Asking for new storage each time lets the driver keep the old one for draws still in flight
    // instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), vertices_.data());

    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    // add lists its corners clockwise on screen, which GL by default takes for back faces.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour blends over the scene; the framebuffer's alpha stays opaque for screenshots.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    program_.use();
    glUniform2f(screenUniform_, float(width_), float(height_));
    glActiveTexture(GL_TEXTURE0);
    for (const Run& r : runs_) {
        if (r.first + r.count > indexQuads_) break;
        glBindTexture(GL_TEXTURE_2D, r.texture);
        // The offset is in bytes: a run starting at quad 2 begins at byte 24.
        glDrawElements(GL_TRIANGLES, r.count * 6, GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>(size_t(r.first) * 6 * sizeof(uint16_t)));
        drawn();
        drawCalls_++;
    }
    // Depth testing and culling stay off for whatever draws next.
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace engine::gl
