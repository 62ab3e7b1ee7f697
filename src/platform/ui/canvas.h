#pragma once
// The root of an interface layer. Its rect is 0,0 .. referenceResolution in canvas units; on screen it
// is scaled uniformly by the smaller of the width and height ratios (so all of it stays visible) and
// centred, leaving bars on the other axis. Canvases draw in sortOrder; higher is on top.
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/ui/rect_transform.h"

namespace engine {

class Canvas : public Component {
    ENGINE_COMPONENT(Canvas)
public:
    static constexpr Vec2 kDefaultResolution{1280, 720};

    Vec2 referenceResolution = kDefaultResolution;
    int sortOrder = 0;

    UiRect rect() const { return {0, 0, referenceResolution.x, referenceResolution.y}; }
    static UiRect defaultRect() { return {0, 0, kDefaultResolution.x, kDefaultResolution.y}; }

    // Screen pixels per canvas unit.
    float scaleFactor(Vec2 screenSize) const;
    // Screen pixel of the canvas's top-left corner.
    Vec2 screenOrigin(Vec2 screenSize) const;
    Vec2 screenToCanvas(Vec2 screenPx, Vec2 screenSize) const;
    Vec2 canvasToScreen(Vec2 canvasPoint, Vec2 screenSize) const;
    UiRect canvasToScreen(UiRect r, Vec2 screenSize) const;
};

// The canvas an object's interface belongs to: the nearest Canvas on it or its ancestors.
Canvas* canvasOf(const GameObject& obj);

}  // namespace engine
