#pragma once
// Routes the pointer to the interface at the start of each frame. A press on a control remembers it:
// a button gets onPointerDown, a slider or scrollbar follows the pointer until release. On release the
// remembered button gets onPointerUp and, if the pointer is still over it, a click. Hover follows the
// pointer. Mouse, touch and headless scripts all arrive through engine.input(), so they share this path.
//
// Presses and releases come from the input's list of button events, in the order they happened and
// where they happened, so several within one frame all count; a test may set the pointer between
// frames without a script.
//
// Lists: the wheel scrolls the ScrollView under the pointer. A press inside a ScrollView (not on its
// scrollbar) that moves more than kDragThreshold pixels before release becomes a drag of the list: the
// content follows the pointer and the button under the press is let go without a click. A press that
// stays put clicks as anywhere else.
//
// The draw list is kept between frames (see DrawListCache). Hover is looked up once a frame, the first
// time anyone asks (the painter, a control's hovered(), hoveredControl()), for the pointer where it
// was at the frame's start and the interface as it stands when asked; a frame in which nobody asks (a
// headless run) checks nothing. It is looked up again only when the pointer moved, the screen changed
// size or the interface changed.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/ui/draw_list_cache.h"
#include "platform/ui/hit_test.h"

namespace engine {

class Selectable;
class ScrollView;

class UiSystem : public EngineSystem {
public:
    // Not registered by itself: call engine.addSystem(&ui). Destroy it before its engine; it removes
    // itself from the engine then.
    explicit UiSystem(Engine& engine, Vec2 screenSize = {1280, 720});
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // Screen pixels; the window backend passes its drawable size on every change.
    void setScreenSize(Vec2 size) { screenSize_ = size; }
    Vec2 screenSize() const { return screenSize_; }

    void onFrameStart() override;
    void onComponentEnabled(Component&) override { cache_.invalidate(); }
    void onComponentDisabled(Component&) override { cache_.invalidate(); }

    // The interface as it stands now, from the cache; valid until the next call or frame.
    const std::vector<UiElement>& drawList();
    // Walks of the scenes the cache has made (tests and benchmarks).
    uint64_t drawListRebuilds() const { return cache_.rebuilds(); }
    // Checks of the kept list against the scenes, walks included (tests and benchmarks).
    uint64_t drawListChecks() const { return cache_.refreshes(); }

    Selectable* hoveredControl() {
        settleHover();
        return hovered_.get();
    }
    // Looks up this frame's hover, unless that was done already.
    void settleHover();
    Selectable* pressedControl() const { return down_.get(); }
    // The list a press is dragging now, or null.
    ScrollView* draggedList() const { return listDragging_ ? list_.get() : nullptr; }

    // Screen pixels a press must move before it drags a list instead of clicking.
    static constexpr float kDragThreshold = 12.0f;

private:
    void press(Vec2 p);
    void drag(Vec2 p);
    void release(Vec2 p);
    void hover(Vec2 p);
    UiHit raycast(Vec2 p);
    // The innermost active ScrollView that contains p and that the hit there belongs to (the hit is
    // inside it or behind it), so that a panel over a list keeps the pointer to itself.
    ScrollView* listAt(Vec2 p, const UiHit& hit);
    void wheel(Vec2 p, float notches);
    void dragList(Vec2 p);

    Engine& engine_;
    Vec2 screenSize_;
    Ref<Selectable> down_;
    Ref<Selectable> hovered_;
    // The list under the last press and where that press was, in screen pixels.
    Ref<ScrollView> list_;
    Vec2 listPress_{};
    float listPressScrolled_ = 0;
    bool listDragging_ = false;
    bool listMoved_ = false;  // a list scrolled in this frame start: its rects changed
    DrawListCache cache_;
    // Set by any refresh that saw a change, cleared when hover is looked up.
    bool interfaceChanged_ = true;
    bool hoverValid_ = false;
    bool hoverDue_ = false;  // this frame's hover is still to be looked up, for pointerAtStart_
    Vec2 pointerAtStart_;
    Vec2 hoverPoint_;
    Vec2 hoverScreen_;
};

// Clicks at a screen point through the input, as a mouse would: pointer down for one frame, up in the
// next (two frames of dt). ui is registered if it was not. An input script would overwrite the pointer
// at each frame start, so use it in runs without one.
void clickAt(Engine& engine, UiSystem& ui, Vec2 screenPoint, float dt = 1.0f / 60.0f);

}  // namespace engine
