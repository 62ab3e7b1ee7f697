#pragma once
// The interface as a renderer and the pointer see it: every element of the active canvases, bottom to
// top. Canvases go by sortOrder (equal orders keep scene order, the persistent scene first); inside a
// canvas, depth first, so children draw over their parent and later siblings over earlier ones. A
// Canvas nested in another is a layer of its own, not part of its parent's.
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/rect_transform.h"

namespace engine {

class Canvas;
class Image;
class RawImage;
class Text;
class Selectable;

struct UiElement {
    GameObject* object = nullptr;
    Canvas* canvas = nullptr;
    UiRect rect;                             // canvas units
    RectTransform* rectTransform = nullptr;  // null: the object lies on its parent's rect
    // Components of the object that draw or take input now (enabled); null when absent or disabled.
    Image* image = nullptr;
    RawImage* rawImage = nullptr;
    Text* text = nullptr;
    Selectable* selectable = nullptr;
    // The control this element belongs to: a Selectable on the object or an ancestor within the canvas,
    // whatever its state.
    Selectable* owner = nullptr;
};

// The active and enabled canvases, bottom to top.
std::vector<Canvas*> activeCanvases(Engine& engine);
// Only objects that carry an image, raw image, text or control are listed.
std::vector<UiElement> uiDrawList(Engine& engine);

}  // namespace engine
