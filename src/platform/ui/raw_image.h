#pragma once
// An image showing a whole texture: a named one from the assets, or pixels that arrived at run time
// (a downloaded picture). The pixels win when both are set.
#include <memory>
#include <string>

#include "platform/core/image_data.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"

namespace engine {

class RawImage : public Component {
    ENGINE_COMPONENT(RawImage)
public:
    Color color = Color::white();
    std::string texture;
    // Shared so that a renderer can key its upload on the pointer and drop it with the last owner.
    std::shared_ptr<ImageData> textureData;
};

}  // namespace engine
