#include "platform/ui/ui_system.h"

#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"

namespace engine {

UiSystem::UiSystem(Engine& engine, Vec2 screenSize)
    : engine_(engine), screenSize_(screenSize), cache_(engine) {}

UiSystem::~UiSystem() {
    if (auto* h = hovered_.get()) h->hovered_ = false;
    if (auto* d = down_.get()) d->down_ = false;
    engine_.removeSystem(this);
}

void UiSystem::onFrameStart() {
    Input& in = Input::of(engine_);
    interfaceChanged_ |= cache_.refresh();
    // Each press and release where it happened, in order, however many came since the last frame: a
    // tap that is down and up again before this frame still clicks.
    auto events = in.takePointerButtonEvents();
    for (const PointerButtonEvent& e : events) {
        if (e.down) {
            press(e.position);
            drag(e.position);
        } else {
            drag(e.position);
            release(e.position);
        }
    }
    // The controls' handlers may have changed the interface.
    if (!events.empty()) interfaceChanged_ |= cache_.refresh();
    Vec2 p = in.pointerPosition();
    drag(p);
    hover(p);
}

const std::vector<UiElement>& UiSystem::drawList() {
    interfaceChanged_ |= cache_.refresh();
    return cache_.elements();
}

UiHit UiSystem::raycast(Vec2 p) { return raycastUi(drawList(), p, screenSize_); }

void UiSystem::press(Vec2 p) {
    Selectable* s = raycast(p).selectable;
    down_ = s;
    if (!s) return;
    s->down_ = true;
    if (auto* b = dynamic_cast<Button*>(s)) b->onPointerDown.invoke();
}

void UiSystem::drag(Vec2 p) {
    Selectable* s = down_.get();
    if (!s || !s->interactive()) return;
    auto* slider = dynamic_cast<Slider*>(s);
    auto* bar = dynamic_cast<Scrollbar*>(s);
    if (!slider && !bar) return;
    Canvas* canvas = canvasOf(s->gameObject());
    if (!canvas) return;
    UiRect r = RectTransform::rectOf(s->gameObject());
    Vec2 c = canvas->screenToCanvas(p, screenSize_);
    if (slider)
        slider->dragTo(r, c);
    else
        bar->dragTo(r, c);
}

void UiSystem::release(Vec2 p) {
    Selectable* s = down_.get();
    down_.reset();
    if (!s) return;
    s->down_ = false;
    auto* b = dynamic_cast<Button*>(s);
    if (!b) return;
    b->onPointerUp.invoke();
    // onPointerUp may have changed the interface; look again.
    if (raycast(p).selectable == b) b->click();
}

void UiSystem::hover(Vec2 p) {
    // Nothing the answer depends on has moved: the pointer, the screen, the interface.
    if (hoverValid_ && !interfaceChanged_ && p == hoverPoint_ && screenSize_ == hoverScreen_) return;
    Selectable* h = raycastUi(cache_.elements(), p, screenSize_).selectable;
    interfaceChanged_ = false;
    hoverValid_ = true;
    hoverPoint_ = p;
    hoverScreen_ = screenSize_;
    if (Selectable* old = hovered_.get(); old && old != h) old->hovered_ = false;
    hovered_ = h;
    if (h) h->hovered_ = true;
}

void clickAt(Engine& engine, UiSystem& ui, Vec2 screenPoint, float dt) {
    engine.addSystem(&ui);
    Input& in = Input::of(engine);
    in.setPointer(screenPoint);
    in.setPointerButton(true);
    engine.frame(dt);
    in.setPointerButton(false);
    engine.frame(dt);
}

}  // namespace engine
