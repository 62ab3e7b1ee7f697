#pragma once
// The size interface text takes on screen, without a window or GL context: the same font, hinting and
// wrapping as TextCache renders with, so a text that measures inside a rect is drawn inside it.
#include <string>
#include <string_view>

#include "platform/render/gl/font_set.h"

namespace engine::gl {

class TextMeasure {
public:
    TextMeasure() = default;
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    // Opens the font library and the font TextCache uses; false with the reason when there is none.
    bool init(std::string* error);

    struct Size {
        int width = 0, height = 0;  // pixels
    };
    // The image size of text at pixelSize wrapped at wrapWidth pixels (0: break only at newlines);
    // zero for empty text or when rendering fails.
    Size measure(std::string_view text, int pixelSize, int wrapWidth, int alignment);

private:
    FontSet fonts_;
};

}  // namespace engine::gl
