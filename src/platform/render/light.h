#pragma once
// A light. The renderer lights the world with one sun: the first directional light that is enabled
// on an active object, shining along its object's forward axis.
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/type_registry.h"

namespace engine {

class Light : public Component {
    ENGINE_COMPONENT(Light)
public:
    enum Type : int { Directional = 0 };

    // Scene data calls it "lightType": "type" names the component in a scene file.
    int type = Directional;
    Color color = Color::white();
    float intensity = 1.0f;

    static Light* sun(Engine& engine);
};

}  // namespace engine
