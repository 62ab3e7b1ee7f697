#pragma once
// The full-screen passes over the picture: bringing an offscreen scene image to the window (a plain,
// upscaling copy, or edge smoothing in the manner of FXAA), and the lens-dirt overlay blended over
// whatever the window holds.
#include <string>
#include <vector>

#include "platform/render/gl/gl_program.h"
#include "platform/render/gl/gl_resources.h"

namespace engine::gl {

// The dirt's pass draws only cells of this many pixels square that have dirt in them.
inline constexpr int kDirtCell = 32;
// The parts of a width x height picture that the dirt image, filtered up to that size, leaves not
// black: two triangles per run of dirty cells along a row, as x, y pairs in clip space (rows from the
// bottom, as the picture's). Empty when nothing is dirty.
std::vector<float> dirtCells(const ImageData& dirt, int width, int height);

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
        int source = -1, dirt = -1, dirtStrength = -1, dirtTint = -1;
        bool tried = false, built = false;
        bool dirtOnly = false;  // the dirt's own program rather than a pass over a source
    };
    bool build(Variant& v, const char* name, const char* defines, std::string* error);
    // Built on first use; null if it fails.
    Variant* ready(Variant& v, const char* name, const char* defines);
    // False when the driver cannot draw the stretched copy: the frame goes without dirt.
    bool stretchDirt(int width, int height);

    void releaseDirt();

    Variant copy_, smooth_, dirtOver_;
    unsigned vao_ = 0;
    // Nearest filtering for the effects, which read the source at whole texels.
    unsigned nearest_ = 0;
    // The dirt filtered to the output's size, one channel: the dirt's colour is one tint throughout.
    unsigned dirtStretched_ = 0, dirtFramebuffer_ = 0;
    int dirtWidth_ = 0, dirtHeight_ = 0;
    // The dirty cells of that size (dirtCells), drawn by the dirt's pass.
    unsigned dirtVao_ = 0, dirtQuads_ = 0;
    int dirtVertices_ = 0;
};

}  // namespace engine::gl
