/*
 * Maps a clip's progress to eased progress along quadratic curves, and converts easings to and
 * from their scene-data names through one shared table, so that writing and reading agree on every
 * spelling.
 */
#include "platform/anim/easing.h"

#include <algorithm>

namespace engine {

namespace {
struct Named {
    Easing easing;
    const char* name;
};
constexpr Named kEasings[] = {{Easing::Linear, "linear"},
                              {Easing::EaseIn, "easeIn"},
                              {Easing::EaseOut, "easeOut"},
                              {Easing::EaseInOut, "easeInOut"}};
}  // namespace

float ease(Easing e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
        case Easing::Linear:
            return t;
        case Easing::EaseIn:
            return t * t;
        case Easing::EaseOut:
            return t * (2.0f - t);
        case Easing::EaseInOut:
            // The two halves meet at t = 0.5, where both formulas give 0.5; at 0.75 the second
            // gives 1 - 2 * 0.25 * 0.25 = 0.875.
            if (t < 0.5f) return 2.0f * t * t;
            return 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    }
    return t;
}

const char* easingName(Easing e) {
    for (auto& n : kEasings)
        if (n.easing == e) return n.name;
    return "linear";
}

bool parseEasing(const std::string& name, Easing* out) {
    for (auto& n : kEasings)
        if (name == n.name) {
            *out = n.easing;
            return true;
        }
    // The match is exact, case included. On failure *out is not written, so read() leaves the
    // field at its previous value.
    return false;
}

std::string FieldCodec<Easing>::read(Easing& v, const JsonValue& j, LoadContext&) {
    if (j.isString() && parseEasing(std::string(j.asString()), &v)) return "";
    return "expected an easing: \"linear\", \"easeIn\", \"easeOut\" or \"easeInOut\"";
}

}  // namespace engine
