#pragma once
// How a clip's progress (0..1 of its duration) maps to the share of the way covered. Scene data names
// them "linear", "easeIn", "easeOut", "easeInOut" (quadratic: slow start, slow end, or both).
#include <string>

#include "platform/core/register.h"

namespace engine {

enum class Easing { Linear, EaseIn, EaseOut, EaseInOut };

// t is clamped to 0..1; every easing gives 0 at 0 and 1 at 1.
float ease(Easing e, float t);
const char* easingName(Easing e);
// False when the name is not one of the easings.
bool parseEasing(const std::string& name, Easing* out);

template <>
struct FieldCodec<Easing> {
    static constexpr const char* name = "easing";
    static std::string read(Easing& v, const JsonValue& j, LoadContext& ctx);
    static Json write(const Easing& v) { return easingName(v); }
};

}  // namespace engine
