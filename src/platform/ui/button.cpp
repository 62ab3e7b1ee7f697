/*
 * Registers a selectable's three pointer events as named fields, and passes a click on only while
 * interactive() holds.
 */
#include "platform/ui/button.h"

#include "platform/core/register.h"

namespace engine {

ENGINE_REGISTER(Button, "Button", "Selectable") {
    t.field("onClick", &Button::onClick);
    t.field("onPointerDown", &Button::onPointerDown);
    t.field("onPointerUp", &Button::onPointerUp);
}

void Button::click() {
    if (interactive()) onClick.invoke();
}

}  // namespace engine
