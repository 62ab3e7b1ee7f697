/*
 * Paints square textures from arithmetic alone, and separately halves images that are too large. A
 * name is looked up in table(), which yields a shader function; paint() then calls it once per
 * texel with the texel's position and a seed hashed from the name. The shaders take their
 * randomness from hash32, through lattice noise or per-texel grain, so a texel depends on nothing
 * but its position and the seed. The only lasting state is constant tables.
 */
#include "platform/render/textures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace engine {

namespace {

// Side of each painted texture in texels. The patterns of stripes, checker and roadLines repeat
// every 64 texels, so they tile without a seam only while this is a multiple of 64.
constexpr int kSize = 256;

// Mixes the bits so that neighbouring inputs give unrelated outputs. Each step can be undone, so
// different inputs never collide, and 0 stays 0.
uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// 32-bit FNV-1a. The bytes are read as unsigned so that the result does not depend on whether char
// is signed.
uint32_t seedOf(const std::string& name) {
    uint32_t h = 2166136261U;
    for (unsigned char c : name) h = (h ^ c) * 16777619U;
    return h;
}

// Value noise on a lattice of `period` cells that wraps, so that tiled textures show no seams.
float latticeValue(int x, int y, int period, uint32_t seed) {
    // The second modulo brings negative cells into range: with period 8, -1 becomes 7, and 8
    // becomes 0.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    // 24 bits fit a float exactly, so the result covers 0..1 with both ends included.
    return float(hash32(uint32_t(x) * 73856093U ^ uint32_t(y) * 19349663U ^ seed) & 0xffffff) /
           float(0xffffff);
}

// Has zero slope at 0 and 1, so neighbouring noise cells meet without a crease.
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Blends the four lattice corners around the point, first along x and then along y. In the last
// cell x0 + 1 equals the period and wraps to 0, which joins the tile's opposite edges.
float valueNoise(float u, float v, int period, uint32_t seed) {
    float x = u * float(period), y = v * float(period);
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = smooth(x - float(x0)), fy = smooth(y - float(y0));
    float a = latticeValue(x0, y0, period, seed), b = latticeValue(x0 + 1, y0, period, seed);
    float c = latticeValue(x0, y0 + 1, period, seed), d = latticeValue(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Fractal noise in 0..1, u and v in 0..1 over one tile.
float fbm(float u, float v, int basePeriod, int octaves, uint32_t seed) {
    // Each octave has half the weight and twice the cells of the one before; whole periods keep
    // every octave tileable. Dividing by the summed weights (0.9375 for four octaves) restores
    // 0..1, so octaves must be at least 1.
    float sum = 0, amp = 0.5f, norm = 0;
    int period = basePeriod;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * valueNoise(u, v, period, seed + uint32_t(i) * 101U);
        norm += amp;
        amp *= 0.5f;
        period *= 2;
    }
    return sum / norm;
}

// Independent noise for each texel, 0..1, with no smoothing between neighbours.
float grain(int x, int y, uint32_t seed) {
    return float(hash32(uint32_t(x + y * kSize) ^ seed) & 0xffff) / 65535.0f;
}

struct Rgb {
    float r, g, b;
};

Rgb scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }

using Shader = std::function<Rgb(int x, int y, float u, float v, uint32_t seed)>;

ImageData paint(const std::string& name, const Shader& shade) {
    ImageData img;
    img.width = img.height = kSize;
    img.rgba.resize(size_t(kSize) * kSize * 4);
    uint32_t seed = seedOf(name);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Samples at texel centres, so u and v never reach 0 or 1.
            Rgb c = shade(x, y, (float(x) + 0.5f) / kSize, (float(y) + 0.5f) / kSize, seed);
            uint8_t* p = &img.rgba[(size_t(y) * kSize + x) * 4];
            // Shaders may overshoot: asphalt can reach about 1.12. Clamping first keeps the
            // conversion in range, and the added half rounds to nearest.
            p[0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[3] = 255;
        }
    return img;
}

// Surface textures are detail maps around white: the material's colour gives the hue, so a cheap
// colour-only material and its textured counterpart look alike from afar.
Rgb asphalt(int x, int y, float u, float v, uint32_t seed) {
    float n = fbm(u, v, 8, 4, seed);
    float g = grain(x, y, seed);
    // About 7 % of the texels become light stones and 5 % dark pits.
    float stone = g > 0.93f ? 0.12f : (g < 0.05f ? -0.12f : 0.0f);
    float s = 0.78f + 0.22f * n + stone;
    return {s, s, s * 1.02f};
}

Rgb grass(int x, int y, float u, float v, uint32_t seed) {
    float patches = fbm(u, v, 4, 3, seed);
    // Dividing y by 3 gives three rows the same grain, which draws short upright streaks.
    float blades = grain(x, y / 3, seed);
    float s = 0.72f + 0.2f * patches + 0.1f * blades;
    return {s * 0.95f, s, s * 0.9f};
}

Rgb concrete(int x, int y, float u, float v, uint32_t seed) {
    float n = fbm(u, v, 16, 3, seed);
    float s = 0.84f + 0.12f * n + 0.04f * grain(x, y, seed);
    // Expansion joints at the tile's edges.
    if (x < 2 || y < 2) s *= 0.7f;
    return {s, s, s};
}

Rgb brick(int x, int y, float u, float v, uint32_t seed) {
    constexpr int rows = 8, cols = 4, mortar = 3;
    int rowH = kSize / rows, colW = kSize / cols;
    int row = y / rowH;
    // Odd rows move by half a brick. The modulo gives the brick cut by the right edge column 0
    // again, the same as its other half at the left edge, so both halves share one shade.
    int shifted = x + ((row & 1) ? colW / 2 : 0);
    int col = (shifted / colW) % cols;
    bool isMortar = (y % rowH) < mortar || (shifted % colW) < mortar;
    if (isMortar) return scale({0.85f, 0.85f, 0.82f}, 0.8f + 0.1f * grain(x, y, seed));
    float perBrick = latticeValue(col, row, 64, seed);
    float s = 0.62f + 0.22f * perBrick + 0.1f * fbm(u, v, 16, 2, seed);
    return {s * 1.05f, s * 0.72f, s * 0.6f};
}

Rgb stripes(int, int y, float, float, uint32_t) {
    return ((y / 32) & 1) ? Rgb{0.55f, 0.55f, 0.55f} : Rgb{1, 1, 1};
}

Rgb checker(int x, int y, float, float, uint32_t) {
    return (((x / 32) + (y / 32)) & 1) ? Rgb{0.5f, 0.5f, 0.5f} : Rgb{1, 1, 1};
}

Rgb roadLines(int x, int y, float u, float v, uint32_t seed) {
    Rgb base = asphalt(x, y, u, v, seed);
    // A dashed centre line along v, solid edge lines.
    bool centre = std::abs(x - kSize / 2) < 3 && (y % 64) < 36;
    // Two tiles side by side join their edge lines into one 12 texels wide.
    bool edge = x < 6 || x >= kSize - 6;
    return (centre || edge) ? Rgb{1, 1, 0.96f} : base;
}

// Liveries carry their own colours; they are meant for a white material.
Rgb liveryStripes(int, int y, float, float, uint32_t) {
    int band = (y * 8) / kSize;
    static const Rgb kBands[] = {{1, 1, 1}, {0.9f, 0.12f, 0.1f}, {1, 1, 1}, {0.1f, 0.3f, 0.85f}};
    return kBands[band % 4];
}

Rgb liveryWave(int, int, float u, float v, uint32_t) {
    // Three whole sine periods across u, so the wave ends at the height where it began.
    float w = 0.5f + 0.12f * std::sin(u * 6.0f * 3.14159265f);
    if (v < w - 0.08f) return {0.98f, 0.78f, 0.1f};
    if (v < w) return {1, 1, 1};
    return {0.1f, 0.55f, 0.35f};
}

Rgb liveryDots(int x, int y, float, float, uint32_t) {
    int cx = (x % 32) - 16, cy = (y % 32) - 16;
    return (cx * cx + cy * cy < 81) ? Rgb{0.95f, 0.2f, 0.6f} : Rgb{1, 1, 1};
}

Rgb liveryCamo(int, int, float u, float v, uint32_t seed) {
    float n = fbm(u, v, 4, 3, seed);
    if (n < 0.42f) return {0.2f, 0.27f, 0.15f};
    if (n < 0.55f) return {0.45f, 0.42f, 0.28f};
    return {0.62f, 0.6f, 0.45f};
}

Rgb liveryChecker(int x, int y, float, float, uint32_t) {
    return (((x / 64) + (y / 64)) & 1) ? Rgb{0.08f, 0.08f, 0.08f} : Rgb{0.98f, 0.98f, 0.98f};
}

Rgb liveryFlames(int, int, float u, float v, uint32_t seed) {
    // The noise is read at a fixed v, so the edge is one height per column, between 0.45 and 0.9.
    float edge = 0.55f + 0.25f * fbm(u, 0.5f, 8, 3, seed) + 0.1f * std::sin(u * 40.0f);
    if (v > edge) return {0.95f, 0.35f + 0.5f * (v - edge), 0.05f};
    return {0.08f, 0.08f, 0.1f};
}

// The lens dirt: soft smudges on black.
Rgb lensDirt(int x, int y, float u, float v, uint32_t seed) {
    float sum = 0;
    for (uint32_t i = 0; i < 40; ++i) {
        // Three consecutive hashes per smudge give its centre and radius. They depend on the seed
        // and i alone, so every texel sees the same 40 smudges.
        float cx = float(hash32(seed + i * 3) & 0xffff) / 65535.0f;
        float cy = float(hash32(seed + i * 3 + 1) & 0xffff) / 65535.0f;
        float r = 0.02f + 0.09f * float(hash32(seed + i * 3 + 2) & 0xffff) / 65535.0f;
        float dx = u - cx, dy = v - cy;
        float d = std::sqrt(dx * dx + dy * dy) / r;
        // Falls smoothly to zero at the smudge's rim; the peak strength cycles through four steps
        // from 0.15 to 0.4.
        if (d < 1) sum += (1 - d * d) * (0.15f + 0.25f * float(i % 4) / 3.0f);
    }
    // The haze and the grain gather where the smudges are and fade out with them: between smudges the
    // lens is clean, and the dirt's pass leaves those parts of the screen out.
    float reach = std::min(sum * 4.0f, 1.0f);
    sum += reach * (0.12f * std::max(fbm(u, v, 8, 3, seed) - 0.5f, 0.0f) + 0.02f * grain(x, y, seed));
    sum = std::min(sum, 0.8f);
    return {sum, sum * 0.95f, sum * 0.85f};
}

struct Entry {
    Shader shade;
    TextureMapping mapping;
    float tileMetres;
};

// The key also seeds the noise, so renaming an entry changes the pixels of a noisy texture.
const std::map<std::string, Entry>& table() {
    static const std::map<std::string, Entry> t = {
        {"asphalt", {asphalt, TextureMapping::Tiled, 4.0f}},
        {"road", {roadLines, TextureMapping::Tiled, 8.0f}},
        {"grass", {grass, TextureMapping::Tiled, 3.0f}},
        {"concrete", {concrete, TextureMapping::Tiled, 2.0f}},
        {"brick", {brick, TextureMapping::Tiled, 2.0f}},
        {"stripes", {stripes, TextureMapping::Tiled, 1.0f}},
        {"checker", {checker, TextureMapping::Tiled, 1.0f}},
        {"livery_stripes", {liveryStripes, TextureMapping::Stretched, 1.0f}},
        {"livery_waves", {liveryWave, TextureMapping::Stretched, 1.0f}},
        {"livery_dots", {liveryDots, TextureMapping::Stretched, 1.0f}},
        {"livery_camo", {liveryCamo, TextureMapping::Stretched, 1.0f}},
        {"livery_checker", {liveryChecker, TextureMapping::Stretched, 1.0f}},
        {"livery_flames", {liveryFlames, TextureMapping::Stretched, 1.0f}},
        {"lens_dirt", {lensDirt, TextureMapping::Stretched, 1.0f}},
    };
    return t;
}

}  // namespace

ImageData shrinkToFit(const ImageData& image, int maxSide) {
    ImageData img = image;
    // Sides stop shrinking at 1, so a smaller limit would keep the loop running forever.
    maxSide = std::max(maxSide, 1);
    while (img.width > maxSide || img.height > maxSide) {
        // Both sides halve together: 1024x256 with a limit of 512 becomes 512x128. An odd side
        // rounds down and its last row or column is dropped.
        int w = std::max(img.width / 2, 1), h = std::max(img.height / 2, 1);
        ImageData half;
        half.width = w;
        half.height = h;
        half.rgba.resize(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    // A side of one stays one: its neighbour is itself.
                    int x0 = std::min(2 * x, img.width - 1), x1 = std::min(2 * x + 1, img.width - 1);
                    int y0 = std::min(2 * y, img.height - 1), y1 = std::min(2 * y + 1, img.height - 1);
                    auto at = [&](int xx, int yy) {
                        return int(img.rgba[(size_t(yy) * img.width + xx) * 4 + c]);
                    };
                    half.rgba[(size_t(y) * w + x) * 4 + c] =
                        uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
                }
        img = std::move(half);
    }
    return img;
}

bool hasProceduralTexture(const std::string& name) { return table().count(name) != 0; }

// Nothing is cached: each call paints all the texels again.
ProceduralTexture makeProceduralTexture(const std::string& name) {
    ProceduralTexture out;
    auto it = table().find(name);
    if (it == table().end()) return out;
    out.image = paint(name, it->second.shade);
    out.mapping = it->second.mapping;
    out.tileMetres = it->second.tileMetres;
    return out;
}

const std::vector<std::string>& proceduralTextureNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        // The map is ordered, so the names come out sorted.
        for (auto& [k, v] : table()) n.push_back(k);
        return n;
    }();
    return names;
}

}  // namespace engine
