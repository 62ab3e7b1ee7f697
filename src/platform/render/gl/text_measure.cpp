/*
 * Finds the size of a text by rendering it with SDL_ttf, reading the surface's width and height
 * and throwing the pixels away.
 */
#include "platform/render/gl/text_measure.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

namespace engine::gl {

bool TextMeasure::init(std::string* error) { return fonts_.open(error); }

TextMeasure::Size TextMeasure::measure(std::string_view text, int pixelSize, int wrapWidth, int alignment) {
    Size size;
    if (text.empty() || pixelSize <= 0) return size;
    // The same cap of 512 as in TextCache::get, so larger sizes measure as they are drawn.
    TTF_Font* f = fonts_.at(std::min(pixelSize, 512));
    if (!f) return size;
    static const int kAlign[] = {TTF_WRAPPED_ALIGN_LEFT, TTF_WRAPPED_ALIGN_CENTER, TTF_WRAPPED_ALIGN_RIGHT};
    // The alignment stays set on the font, so it is set anew for each text.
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
