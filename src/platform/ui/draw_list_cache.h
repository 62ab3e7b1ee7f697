#pragma once
// The draw list kept from frame to frame, so that a frame in which the interface stands still costs a
// check of what was listed instead of a walk of every object in the scenes.
//
// Two kinds of change are told apart. Structure (which objects and components take part, the canvas
// order) is rebuilt on a walk: when a component is enabled or disabled anywhere (which covers objects
// switched on or off, created, destroyed and scene switches), when a listed object is marked for
// destruction, gains or loses a component, or its children change (reparenting), and when a canvas's
// sort order changes. Values are read afresh at every refresh: rects are laid out again from their
// RectTransforms, and the painter reads colours, texts and sprites from the components themselves.
#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/draw_list.h"

namespace engine {

class DrawListCache {
public:
    explicit DrawListCache(Engine& engine) : engine_(engine) {}
    DrawListCache(const DrawListCache&) = delete;
    DrawListCache& operator=(const DrawListCache&) = delete;

    // Something may have changed the structure; the next refresh walks the scenes again.
    void invalidate() { dirty_ = true; }

    // Brings the list up to date. True when anything a hit test reads differs from the last refresh:
    // the structure, a rect, a canvas's resolution, whether a control takes input or an image catches
    // the pointer.
    bool refresh();
    // The list as of the last refresh; valid until the next one.
    const std::vector<UiElement>& elements() const { return elements_; }
    // Walks of the scenes so far (for tests and benchmarks).
    uint64_t rebuilds() const { return rebuilds_; }
    // Refreshes so far, walks or not (for tests and benchmarks).
    uint64_t refreshes() const { return refreshes_; }

private:
    // Every active object under an active canvas, depth first, canvases bottom to top.
    struct Node {
        GameObject* object;
        RectTransform* rectTransform;
        int parent;   // index in nodes_, -1 for a canvas's own object
        int element;  // index in elements_, -1 when not listed
        int canvas;   // index in canvases_
        size_t components;
        size_t kidsBegin, kidsCount;  // this object's children, as walked, in kids_
    };
    struct CanvasEntry {
        Canvas* canvas;
        int sortOrder;
        Vec2 resolution;  // as of the last refresh: it maps the pointer into the canvas
    };

    enum class Pass { Unchanged, RectsChanged, StructureChanged };
    static bool canvasChanged(const CanvasEntry& c);
    bool nodeChanged(const Node& n) const;
    Pass checkAndRelayout();
    void rebuild();
    void walk(GameObject& g, int canvas, int parent, Selectable* owner);
    // Lays out every rect again; true when one listed rect or hit-test flag moved.
    bool relayout();
    // Lays out one node from its parent's rect; true when its listed rect or hit-test flags moved.
    bool layoutNode(size_t i);

    Engine& engine_;
    bool dirty_ = true;
    uint64_t rebuilds_ = 0;
    uint64_t refreshes_ = 0;
    std::vector<CanvasEntry> canvases_;
    std::vector<Node> nodes_;
    std::vector<const GameObject*> kids_;
    std::vector<UiElement> elements_;
    std::vector<uint8_t> hitFlags_;  // per element: takes input, catches the pointer
    std::vector<UiRect> nodeRects_;
};

}  // namespace engine
