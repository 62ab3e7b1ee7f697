#pragma once
// A window onto a taller list: the content (a child laid out by its RectTransform) moves up by the
// scrollbar's value times the part that does not fit, optionally in whole rows, and the content's
// direct children that are not wholly inside the window are hidden, so nothing shows outside it. The
// scrollbar's handle shows the visible share, and the bar hides while everything fits. The UiSystem
// scrolls it by the wheel and by a finger dragged across it, always through the scrollbar's value.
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
    // Canvas units of content that do not fit the window (0: all fits), as of the last layout.
    float overflow() const { return overflow_; }

    // Canvas units one notch of the wheel moves when there is no row step.
    static constexpr float kWheelUnits = 60;
    // Scrolls to `offset` canvas units (clamped to the ends) by setting the scrollbar, so that the bar
    // follows and its listeners hear; lays out at once.
    void scrollTo(float offset);
    // One row per notch (a fixed amount without a step); positive towards the end.
    void scrollByNotches(float notches);
    // While a finger drags the list it follows the finger smoothly; whole rows again once let go.
    void setDragging(bool dragging);
    bool dragging() const { return dragging_; }

private:
    float value() const;

    Vec2 baseMin_{}, baseMax_{};
    bool based_ = false;
    bool dragging_ = false;
    float scrolled_ = 0;
    float overflow_ = 0;
    float ownValue_ = 0;   // the position when there is no scrollbar
    float wheelRest_ = 0;  // notches that did not yet make a whole row
};

}  // namespace engine
