#pragma once
// Layout of interface elements: a rect placed by anchors (fractions of the parent's rect) and offsets
// (canvas units from those anchors). Canvas units have y = 0 at the top, like the screen, so a screen
// point maps to the canvas by one scale and one shift.
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"

namespace engine {

struct UiRect {
    float x = 0, y = 0, w = 0, h = 0;
    // Half-open, so two buttons that share an edge never both contain a point on it.
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + w, y + h}; }
    bool operator==(const UiRect&) const = default;
};

class RectTransform : public Component {
    ENGINE_COMPONENT(RectTransform)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 offsetMin{-50, -50};
    Vec2 offsetMax{50, 50};

    // This rect inside a given parent rect. Inline: the draw list lays out every listed rect each frame.
    UiRect layout(UiRect parent) const {
        float left = parent.x + anchorMin.x * parent.w + offsetMin.x;
        float top = parent.y + anchorMin.y * parent.h + offsetMin.y;
        float right = parent.x + anchorMax.x * parent.w + offsetMax.x;
        float bottom = parent.y + anchorMax.y * parent.h + offsetMax.y;
        return {left, top, right - left, bottom - top};
    }
    // The rect in canvas units, laid out through the RectTransforms up to the nearest Canvas.
    UiRect rectInCanvas() const;

    // The rect an object occupies: a Canvas object fills its canvas; an object without a RectTransform
    // takes its parent's rect; outside any canvas the parent rect is a default-sized canvas.
    static UiRect rectOf(const GameObject& obj);
};

}  // namespace engine
