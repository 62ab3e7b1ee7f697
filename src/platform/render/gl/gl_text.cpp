/*
 * Turns strings into one-channel GL textures and keeps them between frames. get hashes the text
 * with its size, wrap width and alignment, searches the entries under that hash and calls render
 * on a miss. A hit stamps the entry with the frame counter that endFrame advances, and endFrame
 * frees entries whose stamp has grown old. init has to open the font first, and a GL context must
 * be current wherever textures are made or deleted.
 */
#include "platform/render/gl/gl_text.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/log.h"

namespace engine::gl {

namespace {

// Unused for this many frames (two seconds at 60 fps), a text texture is freed.
constexpr uint64_t kKeepFrames = 120;

// Equal hashes do not prove equal texts, so get still compares the fields. The shifts make the
// order of the values count, and the wrap width passes through uint32_t so that a negative one is
// not sign-extended.
uint64_t keyHash(std::string_view text, int size, int wrap, int align) {
    uint64_t h = std::hash<std::string_view>{}(text);
    auto mixIn = [&h](uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mixIn(uint64_t(size));
    mixIn(uint64_t(uint32_t(wrap)));
    mixIn(uint64_t(align));
    return h;
}

}  // namespace

TextCache::~TextCache() {
    // Entries of failed renders hold texture 0, which glDeleteTextures ignores.
    for (auto& [h, list] : entries_)
        for (auto& e : list) glDeleteTextures(1, &e.image.texture);
}

bool TextCache::init(std::string* error) { return fonts_.open(error); }

TextImage TextCache::render(std::string_view text, int pixelSize, int wrapWidth, int alignment) {
    TextImage img;
    TTF_Font* f = fonts_.at(pixelSize);
    if (!f) return img;
    static const int kAlign[] = {TTF_WRAPPED_ALIGN_LEFT, TTF_WRAPPED_ALIGN_CENTER, TTF_WRAPPED_ALIGN_RIGHT};
    TTF_SetFontWrappedAlign(f, kAlign[std::clamp(alignment, 0, 2)]);
    std::string s(text);
    // SDL_ttf takes an unsigned width, so a negative one is raised to 0 rather than becoming a
    // huge number.
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), SDL_Color{255, 255, 255, 255}, Uint32(std::max(wrapWidth, 0)));
    if (!surface) return img;
    // One byte a pixel, a quarter of the memory of the rendered colour: white glyphs differ only in
    // their coverage, read straight from the rendered pixels' alpha.
    const SDL_PixelFormat* format = surface->format;
    if (format->BytesPerPixel != 4 || format->Amask == 0) {
        log::warn("text rendered without an alpha channel (", SDL_GetPixelFormatName(format->format), ")");
        SDL_FreeSurface(surface);
        return img;
    }
    std::vector<uint8_t> coverage(size_t(surface->w) * size_t(surface->h));
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        // The pitch can exceed four bytes times the width, so source rows are found by pitch,
        // while coverage is packed tightly.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            size_t(y) * size_t(surface->pitch));
        uint8_t* out = coverage.data() + size_t(y) * size_t(surface->w);
        for (int x = 0; x < surface->w; ++x) out[x] = uint8_t((row[x] & format->Amask) >> format->Ashift);
    }
    SDL_UnlockSurface(surface);
    img.width = surface->w;
    img.height = surface->h;
    SDL_FreeSurface(surface);
    glGenTextures(1, &img.texture);
    glBindTexture(GL_TEXTURE_2D, img.texture);
    // With GL's default alignment of 4, a packed row 5 pixels wide would be read as 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, img.width, img.height, 0, GL_RED, GL_UNSIGNED_BYTE, coverage.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return img;
}

// The result points into a vector, so use it before the next get or endFrame, which may move the
// entry.
const TextImage* TextCache::get(std::string_view text, int pixelSize, int wrapWidth, int alignment) {
    if (text.empty() || pixelSize <= 0 || fonts_.file().empty()) return nullptr;
    // Capped before hashing, so sizes 600 and 900 share one entry.
    pixelSize = std::min(pixelSize, 512);
    uint64_t h = keyHash(text, pixelSize, wrapWidth, alignment);
    auto& list = entries_[h];
    for (auto& e : list)
        if (e.pixelSize == pixelSize && e.wrapWidth == wrapWidth && e.alignment == alignment && e.text == text) {
            e.lastUsed = frame_;
            return e.image.texture ? &e.image : nullptr;
        }
    // Failed renders are remembered too, so a bad string is not retried every frame.
    list.push_back({std::string(text), pixelSize, wrapWidth, alignment, render(text, pixelSize, wrapWidth, alignment),
                    frame_});
    ++count_;
    return list.back().image.texture ? &list.back().image : nullptr;
}

void TextCache::endFrame() {
    ++frame_;
    // Sweeps run every 30th frame: a text last used at frame 10 has age 110 at frame 120 and
    // stays, then goes at frame 150 with age 140.
    if (frame_ % 30 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto& list = it->second;
        for (size_t i = 0; i < list.size();) {
            if (frame_ - list[i].lastUsed > kKeepFrames) {
                glDeleteTextures(1, &list[i].image.texture);
                // The last entry fills the gap, so i stays put to check it next.
                list[i] = std::move(list.back());
                list.pop_back();
                --count_;
            } else {
                ++i;
            }
        }
        it = list.empty() ? entries_.erase(it) : std::next(it);
    }
}

// Counts texts, failed renders included; entries_.size() would count hashes.
size_t TextCache::size() const { return count_; }

}  // namespace engine::gl
