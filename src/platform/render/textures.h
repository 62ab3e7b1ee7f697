#pragma once
// Textures made in code for the names that materials use ("asphalt", "grass", "brick", ...), so that the
// game needs no image files for its surfaces. Backend-neutral: the renderer uploads the pixels once.
#include <string>
#include <vector>

#include "platform/core/image_data.h"

namespace engine {

// How a surface texture lies on a mesh.
enum class TextureMapping {
    Tiled,      // repeats every `tileMetres` metres of the surface, whatever the object's size
    Stretched,  // covers each face of the mesh once (liveries on a bus body)
};

struct ProceduralTexture {
    ImageData image;
    TextureMapping mapping = TextureMapping::Tiled;
    float tileMetres = 4.0f;
};

// The largest texture side we upload: a software rasteriser reads every texel through its caches, and
// a 512x512 map with its mipmaps is 1.4 MB.
inline constexpr int kMaxTextureSide = 512;

// The image halved (each texel the mean of four) until neither side exceeds `maxSide`; as it is when it
// fits already.
ImageData shrinkToFit(const ImageData& image, int maxSide = kMaxTextureSide);

// False for names we have no generator for; such materials are drawn in their plain colour.
bool hasProceduralTexture(const std::string& name);
// The texture of that name; an empty image for an unknown name. The same name always gives the same
// pixels (the noise is seeded from the name, not from the game's random numbers).
ProceduralTexture makeProceduralTexture(const std::string& name);
// Every name the generator knows, for tools and tests.
const std::vector<std::string>& proceduralTextureNames();

}  // namespace engine
