#pragma once
// The on-screen driving controls as the interface shows them this frame, read from the engine's
// DrivingControls system while it is registered and enabled. The painter draws from this and needs to
// know nothing of input: areas are in fractions of the screen (origin top-left, y down), the wheel's
// radius in fractions of the screen height.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace engine {

struct OnScreenControls {
    // Pedals are drawn as pedals, the steering pads as plain pads.
    enum class PadKind { Gas, Brake, Steer };
    struct Pad {
        float x, y, w, h;
        bool held;
        Vec2 arrow;  // the way the pad's glyph points (screen directions), zero for none
        PadKind kind = PadKind::Steer;
    };
    std::vector<Pad> pads;
    bool wheelShown = false;
    float wheelX = 0, wheelY = 0, wheelRadius = 0;
    bool wheelHeld = false;
    float wheelAngle = 0;  // degrees, clockwise > 0
};

// False, and `out` left alone, when no controls are shown.
bool onScreenControls(const Engine& engine, OnScreenControls& out);

}  // namespace engine
