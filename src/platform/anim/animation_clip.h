#pragma once
// A clip moves a transform from the pose it has when its state is entered to the clip's target pose
// over the clip's duration. Starting from the pose at entry, not from a pose written in the clip, is
// what keeps a transition that fires halfway through a flight from making the object jump.
#include <optional>
#include <string>

#include "platform/anim/easing.h"
#include "platform/core/math.h"
#include "platform/core/struct_codec.h"

namespace engine {

class Transform;

// A local pose: position, rotation, scale.
struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    static Pose of(const Transform& t);
};

struct AnimationClip {
    static constexpr const char* kTypeName = "clip";
    std::string name;
    float duration = 1;  // seconds; 0 sets the target at once
    Easing easing = Easing::Linear;
    // The target of each channel the clip moves; a channel left out is not touched.
    std::optional<Vec3> position;
    std::optional<Vec3> rotation;  // Euler angles in degrees
    std::optional<Vec3> scale;

    // Share of the clip played after `seconds` in its state, 0..1.
    float progress(float seconds) const;
    // The pose `seconds` into the clip, starting out from `from`.
    Pose sample(const Pose& from, float seconds) const;
    // Writes the channels the clip moves.
    void apply(const Pose& pose, Transform& t) const;

    static void describe(StructFields<AnimationClip>& f);
};

// Spherical interpolation along the shorter arc.
Quat slerp(Quat a, Quat b, float t);

}  // namespace engine
