#pragma once
// A scrollbar: a handle covering `size` of the bar, at a position from 0 to 1.
#include "platform/core/event.h"
#include "platform/ui/selectable.h"

namespace engine {

class Scrollbar : public Selectable {
    ENGINE_COMPONENT(Scrollbar)
public:
    float size = 0.2f;  // share of the bar the handle covers, 0..1 (clamped where used)
    SlideDirection direction = SlideDirection::LeftToRight;
    Event onValueChanged;

    float value() const { return value_; }
    // Clamped to 0..1; fires onValueChanged when the value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);

    // The handle's part of the bar's rect.
    UiRect handleRect(UiRect r) const;
    // Centres the handle on a canvas point, as far as the bar allows.
    void dragTo(UiRect r, Vec2 canvasPoint);

private:
    float value_ = 0.0f;
};

}  // namespace engine
