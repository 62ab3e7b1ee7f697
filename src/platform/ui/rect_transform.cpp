/*
 * Finds an object's rect by climbing to the nearest Canvas or the root, then laying out each
 * RectTransform on the way back.
 */
#include "platform/ui/rect_transform.h"

#include "platform/core/register.h"
#include "platform/ui/canvas.h"

namespace engine {

ENGINE_REGISTER(RectTransform, "RectTransform", "") {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("offsetMin", &RectTransform::offsetMin);
    t.field("offsetMax", &RectTransform::offsetMax);
}

UiRect RectTransform::rectInCanvas() const { return rectOf(gameObject()); }

UiRect RectTransform::rectOf(const GameObject& obj) {
    // Tested before the RectTransform, so anchors on a canvas object itself have no effect.
    if (auto* canvas = obj.getComponent<Canvas>()) return canvas->rect();
    UiRect parent = obj.parent() ? rectOf(*obj.parent()) : Canvas::defaultRect();
    if (auto* rt = obj.getComponent<RectTransform>()) return rt->layout(parent);
    return parent;
}

}  // namespace engine
