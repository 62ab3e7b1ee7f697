/*
 * Advances a state machine once per late update and poses the object from the current state's
 * clip. Each pass makes sure there is a valid state, looks for a transition that can fire, adds
 * the frame's time and writes the sampled pose. Game code steers it through the named flags, which
 * canFire() reads back. enter() resets the time, starting pose and settled flag together, and the
 * sampling relies on all three.
 */
#include "platform/anim/animator.h"

#include "platform/core/log.h"
#include "platform/core/register.h"

namespace engine {

bool Animator::getBool(const std::string& name) const {
    int i = controller.parameterIndex(name);
    return i >= 0 && controller.parameters[size_t(i)].value;
}

void Animator::setBool(const std::string& name, bool value) {
    int i = controller.parameterIndex(name);
    if (i >= 0) {
        // The flag lives in the controller itself, so this overwrites the starting value.
        controller.parameters[size_t(i)].value = value;
        return;
    }
    // A misspelt flag would otherwise fail silently; once is enough to find it.
    if (warnedUnknown_.insert(name).second)
        log::warn("Animator on '", gameObject().path(), "': no parameter named '", name, "'");
}

std::string Animator::currentState() const {
    return state_ < 0 ? "" : controller.states[size_t(state_)].name;
}

float Animator::normalizedTime() const {
    // Without a clip the state counts as fully played, so an exit time of 1 is met at once.
    const AnimationClip* clip = clipOf(state_);
    return clip ? clip->progress(stateTime_) : 1.0f;
}

const AnimationClip* Animator::clipOf(int state) const {
    if (state < 0 || size_t(state) >= controller.states.size()) return nullptr;
    // A state without a clip has an empty clip name, which matches none in a validated controller
    // and gives null.
    int c = controller.clipIndex(controller.states[size_t(state)].clip);
    return c < 0 ? nullptr : &controller.clips[size_t(c)];
}

void Animator::enter(int state) {
    state_ = state;
    stateTime_ = 0;
    entryPose_ = Pose::of(transform());
    settled_ = false;
}

bool Animator::canFire(const AnimatorTransition& t) const {
    if (t.exitTime && normalizedTime() < *t.exitTime) return false;
    for (auto& c : t.conditions)
        if (getBool(c.parameter) != c.value) return false;
    return true;
}

void Animator::onLateUpdate() {
    if (controller.states.empty()) return;
    // Besides the first run, this catches a controller replaced by one with fewer states.
    if (state_ < 0 || size_t(state_) >= controller.states.size()) {
        int first = controller.defaultState.empty() ? 0 : controller.stateIndex(controller.defaultState);
        enter(first < 0 ? 0 : first);
    }
    // Transitions are tested before this frame's time is added. A clip that reaches its end in one
    // frame therefore has its target written then, and a transition with exit time 1 fires in the
    // next.
    for (auto& t : controller.states[size_t(state_)].transitions)
        if (canFire(t)) {
            int target = controller.stateIndex(t.to);
            // A transition to an unknown state is passed over and the next one is tried. After
            // entering, the loop must stop, since it still walks the old state's list.
            if (target >= 0) {
                enter(target);
                break;
            }
        }

    // A state entered just above gets this frame's time as well, so its clip starts moving without
    // a frame's delay.
    stateTime_ += unscaledTime ? time().unscaledDeltaTime() : time().deltaTime();
    const AnimationClip* clip = clipOf(state_);
    // Once the target is written the transform is left alone, so other code may move it again.
    if (!clip || settled_) return;
    // Sampled from the entry pose, not from last frame's result, which would compound the easing.
    clip->apply(clip->sample(entryPose_, stateTime_), transform());
    // Set only after the write, so the final pose still lands when a long frame oversteps the end.
    settled_ = clip->progress(stateTime_) >= 1.0f;
}

}  // namespace engine

ENGINE_REGISTER(engine::Animator, "Animator", "") {
    t.field("controller", &engine::Animator::controller);
    t.field("unscaledTime", &engine::Animator::unscaledTime);
}
