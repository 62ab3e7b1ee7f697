#include "platform/ui/ui_system.h"

#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"

namespace engine {

UiSystem::UiSystem(Engine& engine, Vec2 screenSize) : engine_(engine), screenSize_(screenSize) {}

UiSystem::~UiSystem() {
    if (auto* h = hovered_.get()) h->hovered_ = false;
    if (auto* d = down_.get()) d->down_ = false;
    engine_.removeSystem(this);
}

void UiSystem::onFrameStart() {
    Input& in = Input::of(engine_);
    // Each press and release where it happened, in order, however many came since the last frame: a
    // tap that is down and up again before this frame still clicks.
    for (const PointerButtonEvent& e : in.takePointerButtonEvents()) {
        if (e.down) {
            press(e.position);
            drag(e.position);
        } else {
            drag(e.position);
            release(e.position);
        }
    }
    Vec2 p = in.pointerPosition();
    drag(p);
    hover(p);
}

void UiSystem::press(Vec2 p) {
    Selectable* s = raycastUi(engine_, p, screenSize_).selectable;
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
    if (raycastUi(engine_, p, screenSize_).selectable == b) b->click();
}

void UiSystem::hover(Vec2 p) {
    Selectable* h = raycastUi(engine_, p, screenSize_).selectable;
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
