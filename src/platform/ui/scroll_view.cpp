/*
 * Scrolls by rewriting the content's vertical offsets from a remembered base. The position is kept
 * as a fraction from 0 to 1, in the scrollbar or in ownValue_, and layout turns it into canvas
 * units. scrollTo and scrollByNotches lay out first because they rely on current values of
 * overflow_ and scrolled_.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/register.h"
#include "platform/ui/rect_transform.h"

namespace engine {

ENGINE_REGISTER(ScrollView, "ScrollView", "") {
    t.field("content", &ScrollView::content);
    t.field("scrollbar", &ScrollView::scrollbar);
    t.field("step", &ScrollView::step);
}

void ScrollView::onCreate() {
    if (auto* c = content.get())
        if (auto* rt = c->getComponent<RectTransform>()) {
            baseMin_ = rt->offsetMin;
            baseMax_ = rt->offsetMax;
            based_ = true;
        }
}

void ScrollView::layout() {
    GameObject* c = content.get();
    RectTransform* rt = c ? c->getComponent<RectTransform>() : nullptr;
    if (!rt) return;
    // The content may not have been there at onCreate; its base is then taken at the first layout
    // that finds it.
    if (!based_) onCreate();
    UiRect view = RectTransform::rectOf(gameObject());
    // Measured from the base, since measuring the already moved content would make the overflow
    // shrink with each scroll.
    rt->offsetMin = baseMin_;
    rt->offsetMax = baseMax_;
    UiRect full = rt->layout(view);
    // Only what hangs below the window counts: a window at y 100, 400 high, with content at 100,
    // 700 high, gives 800 - 500 = 300.
    float overflow = std::max(0.0f, full.y + full.h - (view.y + view.h));
    overflow_ = overflow;
    Scrollbar* bar = scrollbar.get();
    float offset = value() * overflow;
    if (step > 0 && !dragging_) {
        // Whole rows only, and the last row reachable even when the overflow is not a whole number of rows.
        float rows = std::ceil(overflow / step - 1e-3f);
        offset = std::min(std::round(offset / step), rows) * step;
    }
    scrolled_ = offset;
    rt->offsetMin.y = baseMin_.y - offset;
    rt->offsetMax.y = baseMax_.y - offset;
    UiRect moved = rt->layout(view);
    if (bar) {
        bar->size = full.h > 0 ? std::clamp(view.h / full.h, 0.05f, 1.0f) : 1.0f;
        bar->gameObject().setActive(overflow > 0.5f);
    }
    // Snapshot: a child that is shown may start and add objects.
    std::vector<GameObject*> children;
    for (auto& child : c->children()) children.push_back(child.get());
    // Tolerance so that rounding doesn't hide a row lying exactly on the window's edge.
    constexpr float kSlack = 0.5f;
    for (GameObject* child : children) {
        auto* crt = child->getComponent<RectTransform>();
        UiRect r = crt ? crt->layout(moved) : moved;
        bool inside = r.y >= view.y - kSlack && r.y + r.h <= view.y + view.h + kSlack;
        // Layout governs the children's active flag: one switched off elsewhere comes back on here
        // if it lies inside.
        if (child->activeSelf() != inside) child->setActive(inside);
    }
}

float ScrollView::value() const {
    Scrollbar* bar = scrollbar.get();
    return bar ? bar->value() : ownValue_;
}

void ScrollView::scrollTo(float offset) {
    layout();  // the overflow as the content stands now
    // Guards the division below; the stored value stays as it was.
    if (overflow_ <= 0) return;
    float v = std::clamp(offset / overflow_, 0.0f, 1.0f);
    if (Scrollbar* bar = scrollbar.get())
        bar->setValue(v);
    else
        ownValue_ = v;
    layout();
}

void ScrollView::scrollByNotches(float notches) {
    layout();
    if (step <= 0) {
        scrollTo(scrolled_ + notches * kWheelUnits);
        return;
    }
    // Rows move whole: a precise wheel's fractions add up until they make one.
    wheelRest_ += notches;
    float rows = std::trunc(wheelRest_);
    if (rows == 0) return;
    // Three moves of 0.4 notches add up to 1.2: one row moves and 0.2 stays for later.
    wheelRest_ -= rows;
    scrollTo(scrolled_ + rows * step);
}

void ScrollView::setDragging(bool dragging) {
    if (dragging_ == dragging) return;
    dragging_ = dragging;
    layout();
}

}  // namespace engine
