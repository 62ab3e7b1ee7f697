#pragma once
// A slider: a value from 0 to 1 shown as the filled part of its rect, set by code or by dragging.
#include "platform/core/event.h"
#include "platform/ui/selectable.h"

namespace engine {

class Slider : public Selectable {
    ENGINE_COMPONENT(Slider)
public:
    SlideDirection direction = SlideDirection::LeftToRight;
    Event onValueChanged;

    float value() const { return value_; }
    // Clamped to 0..1; fires onValueChanged when the value changes.
    void setValue(float v);
    // For scene data and code that must not trigger the listeners.
    void setValueWithoutNotify(float v);

    // The filled part of the slider's rect.
    UiRect fillRect(UiRect r) const { return spanAlong(r, 0.0f, value_, direction); }
    // Sets the value to where a canvas point lies along the slider's rect.
    void dragTo(UiRect r, Vec2 canvasPoint) { setValue(positionAlong(r, canvasPoint, direction)); }

private:
    float value_ = 0.0f;
};

}  // namespace engine
