#include "platform/ui/draw_list_cache.h"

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

uint8_t hitFlags(const UiElement& e) {
    uint8_t f = 0;
    if (e.selectable && e.selectable->interactive()) f |= 1;
    if (e.image && e.image->raycastTarget) f |= 2;
    return f;
}

}  // namespace

bool DrawListCache::refresh() {
    ++refreshes_;
    if (!dirty_)
        if (Pass p = checkAndRelayout(); p != Pass::StructureChanged) return p == Pass::RectsChanged;
    rebuild();
    relayout();
    return true;
}

// Checked parent before child: an object that was freed has left its parent's children, so the parent's
// check fails before the freed object would be read. A canvas object that goes takes its enabled Canvas
// with it, and that reports through the engine before anything is freed.
bool DrawListCache::canvasChanged(const CanvasEntry& c) {
    return c.canvas->sortOrder != c.sortOrder || c.canvas->gameObject().isDestroyPending();
}

bool DrawListCache::nodeChanged(const Node& n) const {
    const GameObject& g = *n.object;
    if (g.isDestroyPending() || !g.activeSelf() || g.components().size() != n.components) return true;
    const auto& children = g.children();
    if (children.size() != n.kidsCount) return true;
    for (size_t i = 0; i < n.kidsCount; ++i)
        if (children[i].get() != kids_[n.kidsBegin + i]) return true;
    return false;
}

// The structure check and the layout in one walk of the list: each node is checked before its rect is
// laid out from its components, and its parent (earlier in the list) before it. A change of structure
// leaves the walk half done; the rebuild that follows starts the list afresh.
DrawListCache::Pass DrawListCache::checkAndRelayout() {
    bool changed = false;
    for (CanvasEntry& c : canvases_) {
        if (canvasChanged(c)) return Pass::StructureChanged;
        if (c.canvas->referenceResolution != c.resolution) {
            c.resolution = c.canvas->referenceResolution;
            changed = true;
        }
    }
    for (size_t i = 0; i < nodes_.size(); ++i) {
        if (nodeChanged(nodes_[i])) return Pass::StructureChanged;
        changed |= layoutNode(i);
    }
    return changed ? Pass::RectsChanged : Pass::Unchanged;
}

void DrawListCache::rebuild() {
    dirty_ = false;
    ++rebuilds_;
    canvases_.clear();
    nodes_.clear();
    kids_.clear();
    elements_.clear();
    std::vector<Canvas*> active = activeCanvases(engine_);
    for (Canvas* c : active) canvases_.push_back({c, c->sortOrder, c->referenceResolution});
    for (size_t i = 0; i < canvases_.size(); ++i)
        walk(canvases_[i].canvas->gameObject(), int(i), -1, nullptr);
    hitFlags_.assign(elements_.size(), 0);
    nodeRects_.assign(nodes_.size(), UiRect{});
}

void DrawListCache::walk(GameObject& g, int canvas, int parent, Selectable* owner) {
    bool isRoot = parent < 0;
    if (!g.activeSelf() || g.isDestroyPending()) return;
    if (!isRoot && g.getComponent<Canvas>()) return;
    int index = int(nodes_.size());
    nodes_.push_back({&g, g.getComponent<RectTransform>(), parent, -1, canvas, g.components().size(), 0, 0});

    UiElement e;
    e.object = &g;
    e.canvas = canvases_[size_t(canvas)].canvas;
    e.rectTransform = nodes_.back().rectTransform;
    e.image = enabledComponent<Image>(g);
    e.rawImage = enabledComponent<RawImage>(g);
    e.text = enabledComponent<Text>(g);
    Selectable* own = g.getComponent<Selectable>();
    e.selectable = own && own->enabled() ? own : nullptr;
    e.owner = own ? own : owner;
    if (e.image || e.rawImage || e.text || own) {
        nodes_.back().element = int(elements_.size());
        elements_.push_back(e);
    }

    // The children are recorded before they are walked, so that a node's range stays in one piece.
    size_t begin = kids_.size();
    for (auto& child : g.children()) kids_.push_back(child.get());
    nodes_[size_t(index)].kidsBegin = begin;
    nodes_[size_t(index)].kidsCount = g.children().size();
    for (auto& child : g.children()) walk(*child, canvas, index, e.owner);
}

bool DrawListCache::relayout() {
    bool changed = false;
    for (CanvasEntry& c : canvases_)
        if (c.canvas->referenceResolution != c.resolution) {
            c.resolution = c.canvas->referenceResolution;
            changed = true;
        }
    for (size_t i = 0; i < nodes_.size(); ++i) changed |= layoutNode(i);
    return changed;
}

bool DrawListCache::layoutNode(size_t i) {
    const Node& n = nodes_[i];
    UiRect r;
    if (n.parent < 0)
        r = canvases_[size_t(n.canvas)].canvas->rect();
    else if (n.rectTransform)
        r = n.rectTransform->layout(nodeRects_[size_t(n.parent)]);
    else
        r = nodeRects_[size_t(n.parent)];
    nodeRects_[i] = r;
    if (n.element < 0) return false;
    UiElement& e = elements_[size_t(n.element)];
    uint8_t flags = hitFlags(e);
    bool changed = !(e.rect == r) || flags != hitFlags_[size_t(n.element)];
    e.rect = r;
    hitFlags_[size_t(n.element)] = flags;
    return changed;
}

}  // namespace engine
