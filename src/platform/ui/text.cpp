/*
 * Registers the text's fields by name and raises the revision only when a setter really changes
 * the wording or size; writing the public fields directly leaves it alone.
 */
#include "platform/ui/text.h"

#include "platform/core/register.h"

namespace engine {

ENGINE_REGISTER(Text, "Text", "") {
    t.field("text", &Text::text);
    t.field("fontSize", &Text::fontSize);
    t.field("color", &Text::color);
    t.field("alignment", &Text::alignment);
    t.field("dynamic", &Text::dynamic);
}

void Text::setText(const std::string& s) {
    if (s == text) return;
    text = s;
    ++revision_;
}

void Text::setFontSize(int size) {
    if (size == fontSize) return;
    fontSize = size;
    ++revision_;
}

}  // namespace engine
