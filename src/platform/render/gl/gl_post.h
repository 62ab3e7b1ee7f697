#pragma once
// The full-screen passes over the picture: bringing an offscreen scene image to the window (a plain,
// upscaling copy, or edge smoothing in the manner of FXAA), and the lens-dirt overlay blended over
// whatever the window holds.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/gl/gl_program.h"
#include "platform/render/gl/gl_resources.h"

namespace engine::gl {

// The dirt's pass lays a grid of square cells over the picture, this many across, and draws the cells
// with dirt in them, each as two triangles whose corners carry the dirt filtered up to that point.
inline constexpr int kDirtColumns = 80;
struct DirtMesh {
    // x, y in clip space (rows from the bottom, as the picture's) and the dirt there, 0..1.
    std::vector<float> vertices;
    std::vector<uint32_t> indices;  // three a triangle
};
// The grid for a width x height picture; no triangles when nothing is dirty.
DirtMesh dirtMesh(const ImageData& dirt, int width, int height);

class PostPass {
public:
    PostPass() = default;
    ~PostPass();
    PostPass(const PostPass&) = delete;
    PostPass& operator=(const PostPass&) = delete;

    bool init(std::string* error);
    // Draws `source` over the whole of the currently bound framebuffer, of size width x height,
    // smoothed or plainly. True when it went through the smoothing.
    bool present(const RenderTarget& source, int width, int height, bool smoothEdges);
    // Brightens the currently bound framebuffer where the lens is dirty, by up to `strength` times
    // over (0 leaves it out). True when drawn.
    bool overlayDirt(int width, int height, float strength);
    // The dirt's colour: a warm white.
    static constexpr float kDirtTint[3] = {1.0f, 0.95f, 0.85f};

private:
    struct Variant {
        Program program;
        int source = -1, dirtStrength = -1, dirtTint = -1;
        bool tried = false, built = false;
        bool dirtOnly = false;  // the dirt's own program rather than a pass over a source
    };
    bool build(Variant& v, const char* name, const char* defines, std::string* error);
    // Built on first use; null if it fails.
    Variant* ready(Variant& v, const char* name, const char* defines);
    // The dirt's grid for a picture of this size, made once for each size.
    void prepareDirt(int width, int height);

    Variant copy_, smooth_, dirtOver_;
    unsigned vao_ = 0;
    // Nearest filtering for the effects, which read the source at whole texels.
    unsigned nearest_ = 0;
    unsigned dirtVao_ = 0, dirtVertices_ = 0, dirtIndices_ = 0;
    int dirtWidth_ = 0, dirtHeight_ = 0, dirtIndexCount_ = 0;
};

}  // namespace engine::gl
