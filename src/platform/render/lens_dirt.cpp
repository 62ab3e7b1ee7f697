/*
 * Registers the LensDirt component with intensity as its one field.
 */
#include "platform/render/lens_dirt.h"

#include "platform/core/register.h"

namespace engine {

ENGINE_REGISTER(LensDirt, "LensDirt", "") { t.field("intensity", &LensDirt::intensity); }

}  // namespace engine
