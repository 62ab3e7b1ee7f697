#include "platform/ui/ui_system.h"

#include <cmath>

#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"

namespace engine {

UiSystem::UiSystem(Engine& engine, Vec2 screenSize)
    : engine_(engine), screenSize_(screenSize), cache_(engine) {}

UiSystem::~UiSystem() {
    if (auto* h = hovered_.get()) h->hovered_ = false;
    if (auto* d = down_.get()) d->down_ = false;
    if (auto* l = list_.get()) l->setDragging(false);
    engine_.removeSystem(this);
}

void UiSystem::onFrameStart() {
    Input& in = Input::of(engine_);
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
    Vec2 p = in.pointerPosition();
    drag(p);
    for (const Input::WheelTurn& w : in.takeScrollWheelTurns()) wheel(w.position, w.notches);
    // The controls' handlers may have changed the interface, and a scrolled list its rects (moved
    // rows, rows shown and hidden): the hover must see the list as it is now. Without anything of that
    // it waits until someone asks.
    bool changedHere = !events.empty() || listMoved_;
    listMoved_ = false;
    pointerAtStart_ = p;
    hoverDue_ = true;
    if (changedHere) settleHover();
}

void UiSystem::settleHover() {
    if (!hoverDue_) return;
    hoverDue_ = false;
    interfaceChanged_ |= cache_.refresh();
    hover(pointerAtStart_);
}

const std::vector<UiElement>& UiSystem::drawList() {
    interfaceChanged_ |= cache_.refresh();
    return cache_.elements();
}

UiHit UiSystem::raycast(Vec2 p) { return raycastUi(drawList(), p, screenSize_); }

namespace {

bool isInside(const GameObject* inner, const GameObject* outer) {
    for (const GameObject* g = inner; g; g = g->parent())
        if (g == outer) return true;
    return false;
}

int depthOf(const GameObject* g) {
    int d = 0;
    for (; g; g = g->parent()) ++d;
    return d;
}

}  // namespace

ScrollView* UiSystem::listAt(Vec2 p, const UiHit& hit) {
    ScrollView* best = nullptr;
    int bestDepth = -1;
    for (ScrollView* v : engine_.findObjectsOfType<ScrollView>()) {
        if (!v->isActiveAndEnabled()) continue;
        const GameObject& g = v->gameObject();
        Canvas* canvas = canvasOf(g);
        if (!canvas || !canvas->isActiveAndEnabled()) continue;
        if (!RectTransform::rectOf(g).contains(canvas->screenToCanvas(p, screenSize_))) continue;
        if (hit.object && !isInside(hit.object, &g) && !isInside(&g, hit.object)) continue;
        int d = depthOf(&g);
        if (d > bestDepth) best = v, bestDepth = d;
    }
    return best;
}

void UiSystem::wheel(Vec2 p, float notches) {
    ScrollView* v = listAt(p, raycast(p));
    if (!v) return;
    v->scrollByNotches(notches);
    listMoved_ = true;
}

void UiSystem::dragList(Vec2 p) {
    ScrollView* v = list_.get();
    if (!v) return;
    if (!listDragging_) {
        if (std::hypot(p.x - listPress_.x, p.y - listPress_.y) <= kDragThreshold) return;
        listDragging_ = true;
        v->setDragging(true);
        // The press is the list's now: the button under it is let go and will not click.
        if (Selectable* s = down_.get()) {
            down_.reset();
            s->down_ = false;
            if (auto* b = dynamic_cast<Button*>(s)) b->onPointerUp.invoke();
        }
    }
    Canvas* canvas = canvasOf(v->gameObject());
    if (!canvas) return;
    float moved =
        canvas->screenToCanvas(p, screenSize_).y - canvas->screenToCanvas(listPress_, screenSize_).y;
    float before = v->scrolled();
    // The content follows the finger: moving up shows what lies further down.
    v->scrollTo(listPressScrolled_ - moved);
    if (v->scrolled() != before) listMoved_ = true;
}

void UiSystem::press(Vec2 p) {
    UiHit hit = raycast(p);
    Selectable* s = hit.selectable;
    down_ = s;
    if (auto* l = list_.get()) l->setDragging(false);
    list_.reset();
    listDragging_ = false;
    // A slider or scrollbar keeps its own drag.
    if (!dynamic_cast<Slider*>(s) && !dynamic_cast<Scrollbar*>(s))
        if (ScrollView* v = listAt(p, hit)) {
            list_ = v;
            listPress_ = p;
            listPressScrolled_ = v->scrolled();
        }
    if (!s) return;
    s->down_ = true;
    if (auto* b = dynamic_cast<Button*>(s)) b->onPointerDown.invoke();
}

void UiSystem::drag(Vec2 p) {
    dragList(p);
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
    if (ScrollView* v = list_.get(); v && listDragging_) {
        v->setDragging(false);  // back to whole rows
        listMoved_ = true;
    }
    list_.reset();
    listDragging_ = false;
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
