/*
 * Converts points and rectangles between screen pixels and canvas units. Each conversion derives
 * the scale and the centring offset afresh from the screen size passed in, so nothing needs
 * updating after a resize.
 */
#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/core/register.h"

namespace engine {

ENGINE_REGISTER(Canvas, "Canvas", "") {
    t.field("referenceResolution", &Canvas::referenceResolution);
    t.field("sortOrder", &Canvas::sortOrder);
}

float Canvas::scaleFactor(Vec2 screenSize) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    // A 1280x720 canvas on a 1920x1200 screen has ratios 1.5 and 1.67, so it scales by 1.5 and
    // screenOrigin gives 0,60.
    float s = std::min(screenSize.x / referenceResolution.x, screenSize.y / referenceResolution.y);
    // A zero-sized screen (a minimised window) would make the inverse mapping divide by zero.
    return s > 0 ? s : 1.0f;
}

Vec2 Canvas::screenOrigin(Vec2 screenSize) const {
    float s = scaleFactor(screenSize);
    return {(screenSize.x - referenceResolution.x * s) * 0.5f,
            (screenSize.y - referenceResolution.y * s) * 0.5f};
}

// Exact inverse of canvasToScreen, apart from rounding; points in the bars land outside rect().
Vec2 Canvas::screenToCanvas(Vec2 screenPx, Vec2 screenSize) const {
    float s = scaleFactor(screenSize);
    Vec2 o = screenOrigin(screenSize);
    return {(screenPx.x - o.x) / s, (screenPx.y - o.y) / s};
}

Vec2 Canvas::canvasToScreen(Vec2 canvasPoint, Vec2 screenSize) const {
    float s = scaleFactor(screenSize);
    Vec2 o = screenOrigin(screenSize);
    return {o.x + canvasPoint.x * s, o.y + canvasPoint.y * s};
}

UiRect Canvas::canvasToScreen(UiRect r, Vec2 screenSize) const {
    float s = scaleFactor(screenSize);
    Vec2 p = canvasToScreen(Vec2{r.x, r.y}, screenSize);
    return {p.x, p.y, r.w * s, r.h * s};
}

Canvas* canvasOf(const GameObject& obj) { return obj.getComponentInParent<Canvas>(); }

}  // namespace engine
