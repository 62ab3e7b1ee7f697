/*
 * Keeps a clamped position and maps it to the handle's rect and back: handleRect and dragTo are
 * inverses.
 */
#include "platform/ui/scrollbar.h"

#include "platform/core/register.h"
#include "platform/ui/unit_range.h"

namespace engine {

ENGINE_REGISTER(Scrollbar, "Scrollbar", "Selectable") {
    t.field("size", &Scrollbar::size);
    t.field("direction", &Scrollbar::direction);
    t.field("onValueChanged", &Scrollbar::onValueChanged);
    // Registered with the silent setter, so a value written this way fires no event.
    t.property("value", &Scrollbar::value, &Scrollbar::setValueWithoutNotify);
}

void Scrollbar::setValueWithoutNotify(float v) { value_ = clampUnit(v); }

void Scrollbar::setValue(float v) {
    float before = value_;
    setValueWithoutNotify(v);
    // Compares clamped values: setting 1.5 while already at 1 fires nothing.
    if (value_ != before) onValueChanged.invoke();
}

UiRect Scrollbar::handleRect(UiRect r) const {
    float s = clampUnit(size);
    // Size 0.2 at value 0.5 starts at 0.4 and ends at 0.6.
    float start = value_ * (1.0f - s);
    return spanAlong(r, start, start + s, direction);
}

void Scrollbar::dragTo(UiRect r, Vec2 canvasPoint) {
    float s = clampUnit(size);
    if (s >= 1.0f) return;  // the handle fills the bar: nowhere to move
    setValue((positionAlong(r, canvasPoint, direction) - s * 0.5f) / (1.0f - s));
}

}  // namespace engine
