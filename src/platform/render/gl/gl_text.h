#pragma once
// Interface text: SDL2_ttf renders a string (UTF-8) with a font that fontconfig finds, once; the texture
// is kept while the string keeps being drawn and freed a while after it stops (counters that change
// every second would otherwise pile up textures).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/gl/font_set.h"

typedef struct _TTF_Font TTF_Font;

namespace engine::gl {

struct TextImage {
    unsigned texture = 0;
    int width = 0, height = 0;  // pixels
};

class TextCache {
public:
    TextCache() = default;
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Opens the font library and finds the font; false with the reason when there is none.
    bool init(std::string* error);
    // Null for empty text or when rendering fails. wrapWidth in pixels (0: break only at newlines);
    // alignment 0 left, 1 centre, 2 right, for the lines of a wrapped paragraph. The texture holds
    // only the glyphs' coverage, read as white of that opacity: the quad's colour gives the text
    // its colour, so one texture serves a text in every colour.
    const TextImage* get(std::string_view text, int pixelSize, int wrapWidth, int alignment);
    // Call once per frame: frees the textures that were not drawn for a while.
    void endFrame();
    size_t size() const;
    const std::string& fontFile() const { return fonts_.file(); }

private:
    struct Entry {
        std::string text;
        int pixelSize, wrapWidth, alignment;
        TextImage image;
        uint64_t lastUsed;
    };
    TextImage render(std::string_view text, int pixelSize, int wrapWidth, int alignment);

    FontSet fonts_;
    std::unordered_map<uint64_t, std::vector<Entry>> entries_;
    uint64_t frame_ = 0;
    size_t count_ = 0;
};

}  // namespace engine::gl
