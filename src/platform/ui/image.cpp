/*
 * Registers the image's fields by name; fillAmount is registered with its setter, so a value
 * written that way is clamped as well.
 */
#include "platform/ui/image.h"

#include "platform/core/register.h"
#include "platform/ui/unit_range.h"

namespace engine {

ENGINE_REGISTER(Image, "Image", "") {
    t.field("color", &Image::color);
    t.field("sprite", &Image::sprite);
    t.field("cornerRadius", &Image::cornerRadius);
    t.field("raycastTarget", &Image::raycastTarget);
    t.property("fillAmount", &Image::fillAmount, &Image::setFillAmount);
}

void Image::setFillAmount(float v) { fillAmount_ = clampUnit(v); }

}  // namespace engine
