#include "platform/ui/slider.h"

#include "platform/core/register.h"
#include "platform/ui/unit_range.h"

namespace engine {

ENGINE_REGISTER(Slider, "Slider", "Selectable") {
    t.field("direction", &Slider::direction);
    t.field("onValueChanged", &Slider::onValueChanged);
    // Scene data sets the value without firing: the listeners' targets may not exist yet.
    t.property("value", &Slider::value, &Slider::setValueWithoutNotify);
}

void Slider::setValueWithoutNotify(float v) { value_ = clampUnit(v); }

void Slider::setValue(float v) {
    float before = value_;
    setValueWithoutNotify(v);
    if (value_ != before) onValueChanged.invoke();
}

}  // namespace engine
