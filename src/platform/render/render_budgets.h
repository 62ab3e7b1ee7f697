#pragma once
// What one frame may cost, sized so that a software rasteriser on two cores (the slowest machine we
// draw on) holds 60 frames a second at quality 2 and 1280x720 on the busiest level:
//
// - textures: at most kMaxTextureSide (textures.h) on a side, mipmapped, nearest mip level;
// - the shadow map: 512x512 at quality 2, 1024x1024 above (QualitySettings::features), drawn again
//   only on the frames in which something inside it moved or its box stepped on; casters are drawn
//   depth only;
// - the sky: only the pixels above the horizon that no object covers, coloured per vertex;
// - fog: per pixel only on what lies flat along the view (the ground, streets), per vertex elsewhere;
//   the far clip comes in to the fog's end;
// - triangles per model, below.
namespace engine {

struct TriangleBudget {
    static constexpr int kBus = 3000;       // one bus with wheels, windows, lights and mirrors
    static constexpr int kBuilding = 1500;  // one building of a block
    static constexpr int kProp = 800;       // a car, a shelter, a lamp, a tree, a sign...
};

}  // namespace engine
