#include "platform/render/gl/gl_text.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <functional>

#include "platform/core/log.h"

namespace engine::gl {

namespace {

// Unused for this many frames (two seconds at 60 fps), a text texture is freed.
constexpr uint64_t kKeepFrames = 120;

uint32_t packColor(Color c) {
    auto b = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return b(c.r) | b(c.g) << 8 | b(c.b) << 16 | b(c.a) << 24;
}

uint64_t keyHash(std::string_view text, int size, uint32_t color, int wrap, int align) {
    uint64_t h = std::hash<std::string_view>{}(text);
    auto mixIn = [&h](uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mixIn(uint64_t(size));
    mixIn(color);
    mixIn(uint64_t(uint32_t(wrap)));
    mixIn(uint64_t(align));
    return h;
}

}  // namespace

TextCache::~TextCache() {
    for (auto& [h, list] : entries_)
        for (auto& e : list) glDeleteTextures(1, &e.image.texture);
}

bool TextCache::init(std::string* error) { return fonts_.open(error); }

TextImage TextCache::render(std::string_view text, int pixelSize, uint32_t color, int wrapWidth,
                            int alignment) {
    TextImage img;
    TTF_Font* f = fonts_.at(pixelSize);
    if (!f) return img;
    static const int kAlign[] = {TTF_WRAPPED_ALIGN_LEFT, TTF_WRAPPED_ALIGN_CENTER, TTF_WRAPPED_ALIGN_RIGHT};
    TTF_SetFontWrappedAlign(f, kAlign[std::clamp(alignment, 0, 2)]);
    SDL_Color c{uint8_t(color & 0xff), uint8_t((color >> 8) & 0xff), uint8_t((color >> 16) & 0xff),
                uint8_t((color >> 24) & 0xff)};
    std::string s(text);
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), c, Uint32(std::max(wrapWidth, 0)));
    if (!surface) return img;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba) return img;
    glGenTextures(1, &img.texture);
    glBindTexture(GL_TEXTURE_2D, img.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    SDL_LockSurface(rgba);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    SDL_UnlockSurface(rgba);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    img.width = rgba->w;
    img.height = rgba->h;
    SDL_FreeSurface(rgba);
    return img;
}

const TextImage* TextCache::get(std::string_view text, int pixelSize, Color color, int wrapWidth,
                                int alignment) {
    if (text.empty() || pixelSize <= 0 || fonts_.file().empty()) return nullptr;
    pixelSize = std::min(pixelSize, 512);
    uint32_t packed = packColor(color);
    uint64_t h = keyHash(text, pixelSize, packed, wrapWidth, alignment);
    auto& list = entries_[h];
    for (auto& e : list)
        if (e.pixelSize == pixelSize && e.color == packed && e.wrapWidth == wrapWidth &&
            e.alignment == alignment && e.text == text) {
            e.lastUsed = frame_;
            return e.image.texture ? &e.image : nullptr;
        }
    // Failed renders are remembered too, so a bad string is not retried every frame.
    list.push_back({std::string(text), pixelSize, wrapWidth, alignment, packed,
                    render(text, pixelSize, packed, wrapWidth, alignment), frame_});
    ++count_;
    return list.back().image.texture ? &list.back().image : nullptr;
}

void TextCache::endFrame() {
    ++frame_;
    if (frame_ % 30 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto& list = it->second;
        for (size_t i = 0; i < list.size();) {
            if (frame_ - list[i].lastUsed > kKeepFrames) {
                glDeleteTextures(1, &list[i].image.texture);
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

size_t TextCache::size() const { return count_; }

}  // namespace engine::gl
