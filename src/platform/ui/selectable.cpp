/*
 * Holds the hover lookup of controls and the geometry of sliding ones. positionAlong turns a point
 * into a fraction and spanAlong turns fractions into a rect; both flip the axis for the reversed
 * directions, so they agree on which end is 0.
 */
#include "platform/ui/selectable.h"

#include "platform/core/engine.h"
#include "platform/core/register.h"
#include "platform/ui/ui_system.h"

namespace engine {

ENGINE_REGISTER(Selectable, "Selectable", "") { t.field("interactable", &Selectable::interactable); }

void Selectable::settleHover() const {
    // A control that is off was let go of when it went off and is hovered by nothing.
    if (!isActiveAndEnabled()) return;
    // Without an engine or a UiSystem the stored flags are used as they stand.
    if (Engine* e = gameObject().engine())
        if (UiSystem* ui = e->system<UiSystem>()) ui->settleHover();
}

float positionAlong(UiRect r, Vec2 p, SlideDirection d) {
    // A rect without width would divide by zero; it counts as 0, which RightToLeft turns into 1.
    float across = r.w != 0 ? (p.x - r.x) / r.w : 0.0f;
    float down = r.h != 0 ? (p.y - r.y) / r.h : 0.0f;
    switch (d) {
        case SlideDirection::RightToLeft:
            return 1.0f - across;
        case SlideDirection::BottomToTop:
            return 1.0f - down;
        case SlideDirection::TopToBottom:
            return down;
        case SlideDirection::LeftToRight:
        default:
            return across;
    }
}

UiRect spanAlong(UiRect r, float from, float to, SlideDirection d) {
    switch (d) {
        case SlideDirection::RightToLeft:
            // For x 0 and width 200, 0.25 to 0.5 gives x 100 and width 50, measured from the right
            // edge.
            return {r.x + (1.0f - to) * r.w, r.y, (to - from) * r.w, r.h};
        case SlideDirection::BottomToTop:
            return {r.x, r.y + (1.0f - to) * r.h, r.w, (to - from) * r.h};
        case SlideDirection::TopToBottom:
            return {r.x, r.y + from * r.h, r.w, (to - from) * r.h};
        case SlideDirection::LeftToRight:
        default:
            return {r.x + from * r.w, r.y, (to - from) * r.w, r.h};
    }
}

}  // namespace engine
