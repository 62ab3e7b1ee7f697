#include "platform/input/input.h"

namespace engine {

void Input::setKey(Key k, bool down) {
    size_t i = idx(k);
    if (down && !held_[i]) pressed_[i] = true;
    if (!down && held_[i]) released_[i] = true;
    held_[i] = down;
}

void Input::setPointerButton(bool down) {
    if (down && !pointerHeld_) pointerPressed_ = true;
    if (!down && pointerHeld_) pointerReleased_ = true;
    pointerHeld_ = down;
}

float Input::getAxis(const std::string& name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

void Input::beginFrame(float gameTime) {
    pressed_.fill(false);
    released_.fill(false);
    pointerPressed_ = pointerReleased_ = false;
    if (script_) script_(*this, gameTime);
}

}  // namespace engine
