#pragma once
// Turns SDL's events into the engine's Input: keyboard, mouse, touch, game controllers and the phone's
// accelerometer. The window drains SDL's queue and hands every event to handleEvent; beginFrame comes
// first in each frame, before the events of that frame.
//
// Axes written here:
//   "Horizontal", "Vertical"  keys (arrows/WASD) or, when no key is held, the left stick / the triggers
//   "Mouse X", "Mouse Y"      pointer movement this frame, kMouseAxisPerPixel per window pixel (Y up)
//   "Tilt"                    the accelerometer, or without one the mouse's position across the window
// The mouse wheel becomes Input's scroll wheel, in notches towards the user whichever way the system
// flips the wheel.
#include <SDL2/SDL_events.h>

#include <cstdint>
#include <map>

namespace engine {

class Engine;
class Input;

class SdlInputBackend {
public:
    // 10 pixels of movement in one frame read as 1: a brisk flick of the mouse (600 px/s at 60 fps).
    static constexpr float kMouseAxisPerPixel = 0.1f;
    // Stick travel below this reads as centred; worn sticks rest a little off centre.
    static constexpr float kStickDeadZone = 0.2f;
    // How far the phone is turned, from level, for full "Tilt".
    static constexpr float kFullTiltDegrees = 30.0f;

    SdlInputBackend() = default;
    ~SdlInputBackend();
    SdlInputBackend(const SdlInputBackend&) = delete;
    SdlInputBackend& operator=(const SdlInputBackend&) = delete;

    // Starts SDL's game controller and sensor subsystems and opens the accelerometer if there is one.
    // Controllers arrive as SDL_CONTROLLERDEVICEADDED events, also those attached at start. Without
    // this, keyboard, mouse and touch still work.
    void openDevices();

    // The drawable size in pixels (what the pointer is measured in) and the window's size in SDL's
    // window units (what mouse events are measured in); they differ on high-density screens. A window
    // size of 0 means the same as the drawable.
    void setScreenSize(int drawableWidth, int drawableHeight, int windowWidth = 0, int windowHeight = 0);

    // Clears this frame's mouse movement ("Mouse X"/"Mouse Y" back to 0).
    void beginFrame(Engine& engine);
    void handleEvent(Engine& engine, const SDL_Event& e);

    bool hasAccelerometer() const { return accel_ != nullptr; }
    int gamepadCount() const { return int(pads_.size()); }

    // "Tilt" from an accelerometer reading (m/s², SDL's device axes) for a display orientation
    // (SDL_DisplayOrientation): turning the phone clockwise, as when steering right, reads positive.
    static float tiltFromAcceleration(float x, float y, float z, int orientation);

private:
    void setKeySource(Input& in, int key, bool keyboard, bool down);
    void releaseKeyboard(Input& in);
    void updateDriveAxes(Input& in);
    void mouseTilt(Input& in, float windowX);
    bool learnSizeFrom(uint32_t windowId);
    float toDrawableX(float windowX) const;
    float toDrawableY(float windowY) const;

    int drawW_ = 0, drawH_ = 0, winW_ = 0, winH_ = 0;
    float mouseDx_ = 0, mouseDy_ = 0;
    // A key is held while either the keyboard or a controller holds it, so that letting go of one does
    // not release the other.
    std::map<int, bool> keyboardHeld_, padHeld_;
    float stickX_ = 0, leftTrigger_ = 0, rightTrigger_ = 0;
    // The finger that drives the pointer: the first one down, until it lifts.
    bool hasPrimaryFinger_ = false;
    int64_t primaryFinger_ = 0;
    std::map<int32_t, void*> pads_;  // instance id -> SDL_GameController*
    void* accel_ = nullptr;          // SDL_Sensor*
    int32_t accelId_ = -1;
    bool startedControllers_ = false, startedSensors_ = false;
};

}  // namespace engine
