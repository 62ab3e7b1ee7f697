#pragma once
// The input axes, shared by the backends that write them, the on-screen controls and the vehicle that
// read them, and the scenes and scripts that name them. Each is a name and a slot: code that holds the
// constant reads and writes the slot directly, while a name that comes as text (a scene, a script) is
// looked up once per call.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine::axes {

struct Axis {
    std::string_view name;
    uint8_t slot;
    constexpr operator std::string_view() const { return name; }
    // Compared by name, so that an axis matches the same name held as text.
    friend constexpr bool operator==(const Axis& a, std::string_view name) { return a.name == name; }
};

// Keys (arrows/WASD), or the left stick and the triggers when no key is held; -1..1.
inline constexpr Axis kHorizontal{"Horizontal", 0};
inline constexpr Axis kVertical{"Vertical", 1};
// Pointer movement this frame (Y up).
inline constexpr Axis kMouseX{"Mouse X", 2};
inline constexpr Axis kMouseY{"Mouse Y", 3};
// The accelerometer, or without one the mouse's position across the window; -1..1.
inline constexpr Axis kTilt{"Tilt", 4};
// The on-screen controls: pads read 0 or 1, the wheel -1..1.
inline constexpr Axis kSteerLeft{"SteerLeft", 5};
inline constexpr Axis kSteerRight{"SteerRight", 6};
inline constexpr Axis kPedalBrake{"PedalBrake", 7};
inline constexpr Axis kPedalGas{"PedalGas", 8};
inline constexpr Axis kSteeringWheel{"SteeringWheel", 9};

// Every axis above, in slot order.
inline constexpr std::array<Axis, 10> kAll{kHorizontal, kVertical,   kMouseX,     kMouseY,   kTilt,
                                           kSteerLeft,  kSteerRight, kPedalBrake, kPedalGas, kSteeringWheel};

// The axis of that name, or null for a name that is none of them.
constexpr const Axis* find(std::string_view name) {
    for (const Axis& a : kAll)
        if (a.name == name) return &a;
    return nullptr;
}

}  // namespace engine::axes
