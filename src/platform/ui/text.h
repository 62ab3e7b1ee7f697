#pragma once
// A line or paragraph of interface text, drawn inside its object's rect.
#include <cstdint>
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
    // The wording is written by code at run time (counters, balances): the scene's text is a
    // placeholder, not authored wording.
    bool dynamic = false;

    // Changes the wording or size; a value equal to the current one changes nothing, so whoever
    // redraws on a change (revision) redraws only texts that really changed.
    void setText(const std::string& s);
    void setFontSize(int size);
    uint64_t revision() const { return revision_; }

private:
    uint64_t revision_ = 0;
};

}  // namespace engine
