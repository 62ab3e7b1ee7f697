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
// The draw list is kept between frames (see DrawListCache) and hover is looked up again only when the
// pointer moved, the screen changed size or the interface changed.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/ui/draw_list_cache.h"
#include "platform/ui/hit_test.h"

namespace engine {

class Selectable;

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

    Selectable* hoveredControl() const { return hovered_.get(); }
    Selectable* pressedControl() const { return down_.get(); }

private:
    void press(Vec2 p);
    void drag(Vec2 p);
    void release(Vec2 p);
    void hover(Vec2 p);
    UiHit raycast(Vec2 p);

    Engine& engine_;
    Vec2 screenSize_;
    Ref<Selectable> down_;
    Ref<Selectable> hovered_;
    DrawListCache cache_;
    // Set by any refresh that saw a change, cleared when hover is looked up.
    bool interfaceChanged_ = true;
    bool hoverValid_ = false;
    Vec2 hoverPoint_;
    Vec2 hoverScreen_;
};

// Clicks at a screen point through the input, as a mouse would: pointer down for one frame, up in the
// next (two frames of dt). ui is registered if it was not. An input script would overwrite the pointer
// at each frame start, so use it in runs without one.
void clickAt(Engine& engine, UiSystem& ui, Vec2 screenPoint, float dt = 1.0f / 60.0f);

}  // namespace engine
