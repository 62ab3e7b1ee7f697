#pragma once
// A tinted rectangle, optionally with rounded corners or showing a named texture. fillAmount shows only part
// of it, filled from the left, for progress bars.
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"

namespace engine {

class Image : public Component {
    ENGINE_COMPONENT(Image)
public:
    Color color = Color::white();
    std::string sprite;         // texture name; empty: a plain rectangle
    float cornerRadius = 0;     // canvas units; rounds a plain rectangle's corners (a sprite keeps its own)
    bool raycastTarget = true;  // catches the pointer, so it hides buttons below it

    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float v);  // clamped to 0..1

private:
    float fillAmount_ = 1.0f;
};

}  // namespace engine
