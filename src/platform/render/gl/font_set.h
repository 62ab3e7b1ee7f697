#pragma once
// The interface's font at every size asked for: SDL_ttf opened once, the font file found through
// fontconfig, each size opened on first use with the hinting all text is drawn and measured with.
#include <map>
#include <string>

typedef struct _TTF_Font TTF_Font;

namespace engine::gl {

class FontSet {
public:
    FontSet() = default;
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // Opens the font library and finds the font; false with the reason when there is none.
    bool open(std::string* error);
    // The font at pixelSize, null (with one log line) when it cannot be opened.
    TTF_Font* at(int pixelSize);
    const std::string& file() const { return file_; }

    // "DejaVu Sans" through fontconfig, else any sans-serif font; empty if there is none.
    static std::string findFontFile();

private:
    bool ttfStarted_ = false;
    std::string file_;
    std::map<int, TTF_Font*> fonts_;
};

}  // namespace engine::gl
