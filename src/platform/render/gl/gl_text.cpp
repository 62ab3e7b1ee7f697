#include "platform/render/gl/gl_text.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <epoxy/gl.h>
#include <fontconfig/fontconfig.h>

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

std::string matchFont(const char* pattern) {
    std::string out;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return out;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            out = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return out;
}

}  // namespace

std::string TextCache::findFontFile() {
    if (!FcInit()) return "";
    std::string f = matchFont("DejaVu Sans");
    if (f.empty()) f = matchFont("sans-serif");
    return f;
}

TextCache::~TextCache() {
    for (auto& [h, list] : entries_)
        for (auto& e : list) glDeleteTextures(1, &e.image.texture);
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    if (ttfStarted_) TTF_Quit();
}

bool TextCache::init(std::string* error) {
    if (TTF_Init() != 0) {
        if (error) *error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
        return false;
    }
    ttfStarted_ = true;
    fontFile_ = findFontFile();
    if (fontFile_.empty()) {
        if (error) *error = "no sans-serif font found through fontconfig";
        return false;
    }
    if (!font(16)) {
        if (error) *error = "cannot open the font '" + fontFile_ + "': " + TTF_GetError();
        return false;
    }
    return true;
}

TTF_Font* TextCache::font(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontFile_.c_str(), pixelSize);
    if (!f) {
        log::warn("cannot open the font '", fontFile_, "' at ", pixelSize, " px: ", TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts_[pixelSize] = f;
    return f;
}

TextImage TextCache::render(std::string_view text, int pixelSize, uint32_t color, int wrapWidth,
                            int alignment) {
    TextImage img;
    TTF_Font* f = font(pixelSize);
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
    if (text.empty() || pixelSize <= 0 || fontFile_.empty()) return nullptr;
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
