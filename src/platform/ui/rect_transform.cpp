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

UiRect RectTransform::layout(UiRect parent) const {
    float left = parent.x + anchorMin.x * parent.w + offsetMin.x;
    float top = parent.y + anchorMin.y * parent.h + offsetMin.y;
    float right = parent.x + anchorMax.x * parent.w + offsetMax.x;
    float bottom = parent.y + anchorMax.y * parent.h + offsetMax.y;
    return {left, top, right - left, bottom - top};
}

UiRect RectTransform::rectInCanvas() const { return rectOf(gameObject()); }

UiRect RectTransform::rectOf(const GameObject& obj) {
    if (auto* canvas = obj.getComponent<Canvas>()) return canvas->rect();
    UiRect parent = obj.parent() ? rectOf(*obj.parent()) : Canvas::defaultRect();
    if (auto* rt = obj.getComponent<RectTransform>()) return rt->layout(parent);
    return parent;
}

}  // namespace engine
