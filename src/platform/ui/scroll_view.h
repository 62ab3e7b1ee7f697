#pragma once
// A window onto a taller list: the content (a child laid out by its RectTransform) moves up by the
// scrollbar's value times the part that does not fit, optionally in whole rows, and the content's
// direct children that are not wholly inside the window are hidden, so nothing shows outside it. The
// scrollbar's handle shows the visible share, and the bar hides while everything fits.
//
//   { "type": "ScrollView", "content": "Panel/Grid/Content", "scrollbar": "Panel/Grid/Bar", "step": 120 }
#include "platform/core/object.h"
#include "platform/ui/scrollbar.h"

namespace engine {

class ScrollView : public Component {
    ENGINE_COMPONENT(ScrollView)
public:
    Ref<GameObject> content;
    Ref<Scrollbar> scrollbar;
    float step = 0;  // canvas units the content moves at a time (a row's pitch); 0: continuously

    void onCreate() override;
    void onEnable() override { layout(); }
    void onUpdate() override { layout(); }

    // Moves the content to the scrollbar's value and hides what lies outside the window.
    void layout();
    // Canvas units the content is moved up by now.
    float scrolled() const { return scrolled_; }

private:
    Vec2 baseMin_{}, baseMax_{};
    bool based_ = false;
    float scrolled_ = 0;
};

}  // namespace engine
