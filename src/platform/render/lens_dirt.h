#pragma once
// The lens-dirt screen effect of the camera it sits on; drawn while enabled.
#include "platform/core/object.h"
#include "platform/core/type_registry.h"

namespace engine {

class LensDirt : public Component {
    ENGINE_COMPONENT(LensDirt)
public:
    float intensity = 1.0f;
};

}  // namespace engine
