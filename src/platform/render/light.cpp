/*
 * Registers the Light component's fields and finds the sun by a linear search.
 */
#include "platform/render/light.h"

#include "platform/core/register.h"

namespace engine {

ENGINE_REGISTER(Light, "Light", "") {
    t.field("lightType", &Light::type);
    t.field("color", &Light::color);
    t.field("intensity", &Light::intensity);
}

Light* Light::sun(Engine& engine) {
    for (Light* l : engine.findObjectsOfType<Light>())
        if (l->isActiveAndEnabled() && l->type == Directional) return l;
    // Null when no light qualifies, so callers must check.
    return nullptr;
}

}  // namespace engine
