#pragma once
// The names of the input axes, shared by the backends that write them, the on-screen controls and the
// vehicle that read them, and the scenes and scripts that name them.
#include <string_view>

namespace engine::axes {

// Keys (arrows/WASD), or the left stick and the triggers when no key is held; -1..1.
inline constexpr std::string_view kHorizontal = "Horizontal";
inline constexpr std::string_view kVertical = "Vertical";
// Pointer movement this frame (Y up).
inline constexpr std::string_view kMouseX = "Mouse X";
inline constexpr std::string_view kMouseY = "Mouse Y";
// The accelerometer, or without one the mouse's position across the window; -1..1.
inline constexpr std::string_view kTilt = "Tilt";
// The on-screen controls: pads read 0 or 1, the wheel -1..1.
inline constexpr std::string_view kSteerLeft = "SteerLeft";
inline constexpr std::string_view kSteerRight = "SteerRight";
inline constexpr std::string_view kPedalBrake = "PedalBrake";
inline constexpr std::string_view kPedalGas = "PedalGas";
inline constexpr std::string_view kSteeringWheel = "SteeringWheel";

}  // namespace engine::axes
