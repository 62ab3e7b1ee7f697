#pragma once
// Collects the interface's textured, tinted rectangles of a frame in screen pixels (origin top-left)
// and draws them in order with one upload, one draw call per run of the same texture.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/gl/gl_program.h"

namespace engine::gl {

struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
};

class UiBatch {
public:
    UiBatch() = default;
    ~UiBatch();
    UiBatch(const UiBatch&) = delete;
    UiBatch& operator=(const UiBatch&) = delete;

    bool init(std::string* error);
    void begin(int screenWidth, int screenHeight);
    // texture 0 draws the plain colour. u0,v0 .. u1,v1 is the part of the texture shown (v down).
    void add(ScreenRect r, Color color, unsigned texture = 0, float u0 = 0, float v0 = 0, float u1 = 1,
             float v1 = 1);
    // Any convex quad, corners in order round it, each with its texture coordinate; a triangle
    // repeats one corner.
    void addQuad(const Vec2 (&corners)[4], const Vec2 (&uv)[4], Color color, unsigned texture = 0);
    void draw();
    int drawCalls() const { return drawCalls_; }
    unsigned whiteTexture() const { return white_; }

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t rgba[4];
    };
    void push(const Vec2 (&corners)[4], const Vec2 (&uv)[4], Color color, unsigned texture);

    struct Run {
        unsigned texture;
        int first, count;
    };
    Program program_;
    int screenUniform_ = -1;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    size_t capacity_ = 0;
    int indexQuads_ = 0;
    int width_ = 0, height_ = 0;
    int drawCalls_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
};

}  // namespace engine::gl
