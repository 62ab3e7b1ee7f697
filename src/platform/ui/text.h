#pragma once
// A line or paragraph of interface text, drawn inside its object's rect.
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"

namespace engine {

class Text : public Component {
    ENGINE_COMPONENT(Text)
public:
    enum Alignment : int { Left = 0, Centre = 1, Right = 2 };

    std::string text;
    int fontSize = 14;  // canvas units
    Color color = Color::black();
    int alignment = Left;
};

}  // namespace engine
