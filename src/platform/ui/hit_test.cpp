/*
 * Walks the draw list from its end, topmost first, and returns at the first element that takes
 * input or blocks; text and a control's images are passed over. The overloads taking an Engine
 * build a fresh list at each call.
 */
#include "platform/ui/hit_test.h"

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/image.h"

namespace engine {

UiHit raycastUi(Engine& engine, Vec2 screenPoint, Vec2 screenSize) {
    return raycastUi(uiDrawList(engine), screenPoint, screenSize);
}

UiHit raycastUi(const std::vector<UiElement>& list, Vec2 screenPoint, Vec2 screenSize) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const UiElement& e = *it;
        if (!e.rectTransform) continue;
        if (!e.rect.contains(e.canvas->screenToCanvas(screenPoint, screenSize))) continue;
        if (e.selectable && e.selectable->interactive()) return {e.object, e.selectable, e.canvas, e.rect};
        if (e.image && e.image->raycastTarget && !e.owner) return {e.object, nullptr, e.canvas, e.rect};
    }
    return {};
}

Button* hitTestButton(Engine& engine, Vec2 screenPoint, Vec2 screenSize) {
    // A control of another type on top gives null, even when a button lies beneath it.
    return dynamic_cast<Button*>(raycastUi(engine, screenPoint, screenSize).selectable);
}

}  // namespace engine
