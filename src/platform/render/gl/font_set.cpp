/*
 * Asks fontconfig for a font file and opens it through SDL_ttf once for each pixel size. open()
 * has to succeed before at() is of use, since it starts SDL_ttf and sets the path that at() loads.
 * The opened fonts stay in the map until the destructor closes them, so callers borrow the
 * pointers.
 */
#include "platform/render/gl/font_set.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include "platform/core/log.h"

namespace engine::gl {

namespace {

// Fontconfig returns its closest match, so the file may belong to another family than the one
// named.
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
        // The string belongs to the matched pattern, so it is copied before the pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            out = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return out;
}

}  // namespace

std::string FontSet::findFontFile() {
    if (!FcInit()) return "";
    std::string f = matchFont("DejaVu Sans");
    if (f.empty()) f = matchFont("sans-serif");
    return f;
}

FontSet::~FontSet() {
    // Fonts have to be closed while SDL_ttf is still running.
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    if (ttfStarted_) TTF_Quit();
}

bool FontSet::open(std::string* error) {
    if (TTF_Init() != 0) {
        if (error) *error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
        return false;
    }
    // Set before the steps that can still fail, so the destructor balances TTF_Init even after a
    // failed open().
    ttfStarted_ = true;
    file_ = findFontFile();
    if (file_.empty()) {
        if (error) *error = "no sans-serif font found through fontconfig";
        return false;
    }
    if (!at(16)) {
        if (error) *error = "cannot open the font '" + file_ + "': " + TTF_GetError();
        return false;
    }
    return true;
}

TTF_Font* FontSet::at(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(file_.c_str(), pixelSize);
    // A failed size is not stored, so the next request tries again.
    if (!f) {
        log::warn("cannot open the font '", file_, "' at ", pixelSize, " px: ", TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts_[pixelSize] = f;
    return f;
}

}  // namespace engine::gl
