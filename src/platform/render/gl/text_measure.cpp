#include "platform/render/gl/text_measure.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "platform/render/gl/gl_text.h"

namespace engine::gl {

TextMeasure::~TextMeasure() {
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    if (ttfStarted_) TTF_Quit();
}

bool TextMeasure::init(std::string* error) {
    if (TTF_Init() != 0) {
        if (error) *error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
        return false;
    }
    ttfStarted_ = true;
    fontFile_ = TextCache::findFontFile();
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

TTF_Font* TextMeasure::font(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontFile_.c_str(), pixelSize);
    if (!f) return nullptr;
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts_[pixelSize] = f;
    return f;
}

TextMeasure::Size TextMeasure::measure(std::string_view text, int pixelSize, int wrapWidth, int alignment) {
    Size size;
    if (text.empty() || pixelSize <= 0) return size;
    TTF_Font* f = font(std::min(pixelSize, 512));
    if (!f) return size;
    static const int kAlign[] = {TTF_WRAPPED_ALIGN_LEFT, TTF_WRAPPED_ALIGN_CENTER, TTF_WRAPPED_ALIGN_RIGHT};
    TTF_SetFontWrappedAlign(f, kAlign[std::clamp(alignment, 0, 2)]);
    // Rendered rather than sized with TTF_SizeUTF8, which knows nothing of the wrapping the drawing does.
    std::string s(text);
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), SDL_Color{255, 255, 255, 255},
                                                          Uint32(std::max(wrapWidth, 0)));
    if (!surface) return size;
    size = {surface->w, surface->h};
    SDL_FreeSurface(surface);
    return size;
}

}  // namespace engine::gl
