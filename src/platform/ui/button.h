#pragma once
// A button: a pointer that goes down and comes up on it clicks it.
#include "platform/core/event.h"
#include "platform/ui/selectable.h"

namespace engine {

class Button : public Selectable {
    ENGINE_COMPONENT(Button)
public:
    Event onClick;
    Event onPointerDown;
    Event onPointerUp;

    // Fires onClick, unless the button cannot be used now.
    void click();
};

}  // namespace engine
