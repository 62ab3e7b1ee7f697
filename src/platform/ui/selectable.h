#pragma once
// What the pointer can act on: buttons, sliders and scrollbars. A control that is not interactable,
// not enabled or not active is transparent to the pointer. Images on a control's object or inside it
// are part of the control (its label, icon or fill) and never block it.
#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/ui/rect_transform.h"

namespace engine {

class UiSystem;

// Which end of a slider or scrollbar is 0. Canvas y grows downwards, so BottomToTop has 0 at the
// larger y.
enum class SlideDirection : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

// Where a canvas point lies along a rect, 0 at the direction's start and 1 at its end; not clamped.
float positionAlong(UiRect r, Vec2 p, SlideDirection d);
// The part of r from fraction `from` to fraction `to` along the direction.
UiRect spanAlong(UiRect r, float from, float to, SlideDirection d);

class Selectable : public Component {
    ENGINE_COMPONENT(Selectable)
public:
    bool interactable = true;

    // Takes pointer input now.
    bool interactive() const { return interactable && isActiveAndEnabled(); }
    // The pointer is over it (set by the UiSystem, which looks once a frame, when first asked).
    bool hovered() const {
        settleHover();
        return hovered_;
    }
    // The pointer went down on it, is still held and is over it.
    bool pressed() const {
        settleHover();
        return down_ && hovered_;
    }

    void onDisable() override {
        hovered_ = false;
        down_ = false;
    }

protected:
    Selectable() = default;

private:
    friend class UiSystem;
    // Has this frame's hover looked up if nobody has yet.
    void settleHover() const;
    bool hovered_ = false;
    bool down_ = false;
};

}  // namespace engine
