/*
 * Flattens the scene trees of the active canvases into one list. The canvases are collected and
 * sorted first, then each is walked from its own object, with rects and the owning control handed
 * down from parent to child. The list is built afresh at each call, and its raw pointers hold only
 * while the objects live.
 */
#include "platform/ui/draw_list.h"

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace engine {

namespace {

template <class T>
T* enabledComponent(const GameObject& g) {
    T* c = g.getComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

void walk(GameObject& g, Canvas& canvas, UiRect parentRect, Selectable* owner, bool isRoot,
          std::vector<UiElement>& out) {
    if (!g.activeSelf() || g.isDestroyPending()) return;
    // An active nested canvas gets its own walk from uiDrawList, so descending here as well would
    // list its elements twice.
    if (!isRoot && g.getComponent<Canvas>()) return;
    UiElement e;
    e.object = &g;
    e.canvas = &canvas;
    e.rectTransform = g.getComponent<RectTransform>();
    e.rect = isRoot ? canvas.rect() : (e.rectTransform ? e.rectTransform->layout(parentRect) : parentRect);
    e.image = enabledComponent<Image>(g);
    e.rawImage = enabledComponent<RawImage>(g);
    e.text = enabledComponent<Text>(g);
    Selectable* own = g.getComponent<Selectable>();
    e.selectable = own && own->enabled() ? own : nullptr;
    // A disabled control still owns what lies inside it, so raycastUi doesn't take its label or
    // icon for a blocker.
    e.owner = own ? own : owner;
    if (e.image || e.rawImage || e.text || own) out.push_back(e);
    for (auto& child : g.children()) walk(*child, canvas, e.rect, e.owner, false, out);
}

}  // namespace

std::vector<Canvas*> activeCanvases(Engine& engine) {
    std::vector<Canvas*> canvases;
    for (Canvas* c : engine.findObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled() && !c->gameObject().isDestroyPending()) canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    return canvases;
}

std::vector<UiElement> uiDrawList(Engine& engine) {
    std::vector<UiElement> out;
    for (Canvas* c : activeCanvases(engine)) walk(c->gameObject(), *c, c->rect(), nullptr, true, out);
    return out;
}

}  // namespace engine
