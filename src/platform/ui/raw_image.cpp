/*
 * Registers the tint and texture name; textureData is left out here.
 */
#include "platform/ui/raw_image.h"

#include "platform/core/register.h"

namespace engine {

ENGINE_REGISTER(RawImage, "RawImage", "") {
    t.field("color", &RawImage::color);
    t.field("texture", &RawImage::texture);
}

}  // namespace engine
