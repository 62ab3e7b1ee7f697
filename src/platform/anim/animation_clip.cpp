/*
 * Turns the time spent in a state into a pose on a transform. progress() gives the share played,
 * sample() eases that share and blends from the starting pose towards the targets, and apply()
 * writes the result. A channel without a target passes through sample() unchanged and is not
 * written.
 */
#include "platform/anim/animation_clip.h"

#include <cmath>

#include "platform/core/object.h"

namespace engine {

Pose Pose::of(const Transform& t) { return {t.localPosition(), t.localRotation(), t.localScale()}; }

float AnimationClip::progress(float seconds) const {
    // Written as a negation so that NaN, like 0 and negative durations, counts as played out and
    // never reaches the division.
    if (!(duration > 0)) return 1.0f;
    // With a duration of 1.2, 0.6 s gives 0.5 and 3 s gives 1.
    return std::clamp(seconds / duration, 0.0f, 1.0f);
}

Pose AnimationClip::sample(const Pose& from, float seconds) const {
    float w = ease(easing, progress(seconds));
    Pose p = from;
    if (position) p.position = from.position + (*position - from.position) * w;
    // The blend takes the short way: from 0 degrees, a target of 270 about one axis turns back by
    // 90.
    if (rotation) p.rotation = slerp(from.rotation, Quat::fromEuler(*rotation), w);
    if (scale) p.scale = from.scale + (*scale - from.scale) * w;
    return p;
}

void AnimationClip::apply(const Pose& pose, Transform& t) const {
    if (position) t.setLocalPosition(pose.position);
    if (rotation) t.setLocalRotation(pose.rotation);
    if (scale) t.setLocalScale(pose.scale);
}

void AnimationClip::describe(StructFields<AnimationClip>& f) {
    f.field("name", &AnimationClip::name, kRequired)
        .field("duration", &AnimationClip::duration)
        .field("easing", &AnimationClip::easing)
        .field("position", &AnimationClip::position)
        .field("rotation", &AnimationClip::rotation)
        .field("scale", &AnimationClip::scale);
    f.check([](const AnimationClip& c) -> std::string {
        if (c.name.empty()) return "a clip needs a name";
        // NaN and infinity need their own test, as neither is below 0.
        if (!std::isfinite(c.duration) || c.duration < 0)
            return "clip '" + c.name + "': duration must be a number of seconds, 0 or more";
        if (!c.position && !c.rotation && !c.scale)
            return "clip '" + c.name + "' moves nothing: give a position, rotation or scale";
        return "";
    });
}

Quat slerp(Quat a, Quat b, float t) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; going to the nearer one takes the short way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float wa, wb;
    // For equal rotations the angle and its sine are 0, and the division below would give NaN.
    // Rounding can also lift d just above 1, where acos has no result; this branch catches that
    // too.
    if (d > 0.9995f) {
        // Nearly equal: the arc is a straight line to float precision.
        wa = 1.0f - t;
        wb = t;
    } else {
        // d is not negative here, so theta is at most 90 degrees. At d = 0 and t = 0.5 both
        // weights are sin 45 / sin 90, about 0.707.
        float theta = std::acos(d);
        float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    Quat q{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
    // The straight-line blend cuts inside the unit sphere, so the length is brought back to 1 to
    // keep a valid rotation.
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

}  // namespace engine
