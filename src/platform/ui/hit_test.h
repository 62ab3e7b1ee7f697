#pragma once
// Finds what the pointer is over: the topmost interactive control, unless an image that catches the
// pointer (a raycast target outside any control, such as a modal panel) lies above it. Only objects with
// a RectTransform take part. Higher canvases are tested first; a blocking image in one hides every
// canvas below it.
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/rect_transform.h"

namespace engine {

class Canvas;
class Selectable;
class Button;

struct UiElement;

struct UiHit {
    GameObject* object = nullptr;      // the control or the blocking image's object; null: nothing
    Selectable* selectable = nullptr;  // the control hit; null when nothing or a blocker was hit
    Canvas* canvas = nullptr;
    UiRect rect;  // of the object hit, in its canvas's units
};

UiHit raycastUi(Engine& engine, Vec2 screenPoint, Vec2 screenSize);
// The same over a draw list at hand (a cached one).
UiHit raycastUi(const std::vector<UiElement>& list, Vec2 screenPoint, Vec2 screenSize);
// The topmost interactive button under a screen point, or null.
Button* hitTestButton(Engine& engine, Vec2 screenPoint, Vec2 screenSize);

}  // namespace engine
