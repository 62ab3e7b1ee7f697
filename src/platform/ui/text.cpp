#include "platform/ui/text.h"

#include "platform/core/register.h"

namespace engine {

ENGINE_REGISTER(Text, "Text", "") {
    t.field("text", &Text::text);
    t.field("fontSize", &Text::fontSize);
    t.field("color", &Text::color);
    t.field("alignment", &Text::alignment);
}

}  // namespace engine
