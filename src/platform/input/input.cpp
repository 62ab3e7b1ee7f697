/*
 * Gathers keys, pointer, wheel, touches and axes into state that game code reads during a frame.
 * Setters compare each change with the held state and record press and release edges, which last
 * until endFrame() clears them. Button changes and wheel turns are also queued with the pointer
 * position until someone takes them or they grow too old. A small engine system runs the script at
 * frame start and the clearing at frame end.
 */
#include "platform/input/input.h"

namespace engine {

namespace {

class InputFrame : public EngineSystem {
public:
    InputFrame(Engine& engine, Input& input) : engine_(engine), input_(input) {}
    void onFrameStart() override { input_.beginFrame(engine_.time().time()); }
    void onFrameEnd() override { input_.endFrame(); }

private:
    Engine& engine_;
    Input& input_;
};

}  // namespace

// The first call creates the state and then its frame hook, which keeps a reference to it.
Input& Input::of(Engine& engine) {
    if (Input* in = engine.findService<Input>()) return *in;
    Input& in = engine.provide<Input>(std::make_unique<Input>());
    engine.provide<InputFrame>(std::make_unique<InputFrame>(engine, in), true);
    return in;
}

// A repeated down gives no new edge. Down and up within one frame set both edges, so a quick tap
// is not lost.
void Input::setKey(Key k, bool down) {
    size_t i = idx(k);
    if (down && !held_[i]) pressed_[i] = true;
    if (!down && held_[i]) released_[i] = true;
    held_[i] = down;
}

// Move the pointer before calling this: the press position and the queued event take pointer_ as
// it stands.
void Input::setPointerButton(bool down) {
    if (down && !pointerHeld_) {
        pointerPressed_ = true;
        pointerPress_ = pointer_;
    }
    if (!down && pointerHeld_) pointerReleased_ = true;
    if (down != pointerHeld_) buttonEvents_.push_back({{down, pointer_}});
    pointerHeld_ = down;
}

// Empties the queue, so an event reaches one taker only.
std::vector<PointerButtonEvent> Input::takePointerButtonEvents() {
    std::vector<PointerButtonEvent> out;
    out.reserve(buttonEvents_.size());
    for (const auto& pending : buttonEvents_) out.push_back(pending.event);
    buttonEvents_.clear();
    return out;
}

void Input::addScrollWheel(float notches) {
    if (notches == 0) return;
    // Turns of +1 and -1 leave a sum of 0 but two queued entries.
    wheel_ += notches;
    wheelTurns_.push_back({{notches, pointer_}});
}

std::vector<Input::WheelTurn> Input::takeScrollWheelTurns() {
    std::vector<WheelTurn> out;
    out.reserve(wheelTurns_.size());
    for (const auto& pending : wheelTurns_) out.push_back(pending.turn);
    wheelTurns_.clear();
    return out;
}

const Touch* Input::findTouch(int64_t id) const {
    for (auto& t : touches_)
        if (t.id == id) return &t;
    return nullptr;
}

void Input::touchDown(int64_t id, Vec2 pos) {
    // A finger id that is still listed (its end not yet cleared) starts over as a new touch.
    std::erase_if(touches_, [id](const Touch& t) { return t.id == id; });
    touches_.push_back(Touch{id, pos, pos, TouchPhase::Began});
}

void Input::touchMove(int64_t id, Vec2 pos) {
    for (auto& t : touches_)
        if (t.id == id && t.phase != TouchPhase::Ended) {
            t.position = pos;
            // A touch that moves in its first frame stays Began, so readers do not miss its start.
            if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
        }
}

// The ended touch stays listed until endFrame(), so the frame can still see it.
void Input::touchUp(int64_t id, Vec2 pos) {
    for (auto& t : touches_)
        if (t.id == id) {
            t.position = pos;
            t.phase = TouchPhase::Ended;
        }
}

float Input::getAxis(std::string_view name) const {
    if (const axes::Axis* a = axes::find(name)) return getAxis(*a);
    // Names outside the fixed axes live in a map, and one never set reads 0.
    auto it = otherAxes_.find(name);
    return it == otherAxes_.end() ? 0.0f : it->second;
}

void Input::setAxis(std::string_view name, float v) {
    if (const axes::Axis* a = axes::find(name))
        setAxis(*a, v);
    else if (auto it = otherAxes_.find(name); it != otherAxes_.end())
        it->second = v;
    else
        otherAxes_.emplace(std::string(name), v);
}

void Input::beginFrame(float gameTime) {
    // Edges the script sets here count for this frame, as they are cleared only at its end.
    if (script_) script_(*this, gameTime);
}

void Input::endFrame() {
    // Edges live from the moment they happen (between frames, or at the start of a frame) to the end
    // of the frame that saw them.
    pressed_.fill(false);
    released_.fill(false);
    pointerPressed_ = pointerReleased_ = false;
    // An entry survives one frame end and goes at the second. Erasing must come before marking, or
    // new entries would be marked and dropped at once.
    std::erase_if(buttonEvents_, [](const PendingButtonEvent& e) { return e.pastFrameEnd; });
    for (auto& e : buttonEvents_) e.pastFrameEnd = true;
    wheel_ = 0;
    std::erase_if(wheelTurns_, [](const PendingWheelTurn& w) { return w.pastFrameEnd; });
    for (auto& w : wheelTurns_) w.pastFrameEnd = true;
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (auto& t : touches_) t.phase = TouchPhase::Stationary;
}

}  // namespace engine
