#pragma once
#include "platform/core/math.h"

namespace engine {

// Clamps to 0..1; written so that NaN lands on 0 rather than passing through std::clamp.
inline float clampUnit(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }

}  // namespace engine
