/*
 * Translates SDL events into keys, pointer, touches and named axes, and owns the controllers and
 * the accelerometer it opens. handleEvent remembers what single events cannot tell: who holds each
 * key, where the stick and triggers are, how far the pointer moved this frame and which finger
 * leads. Keyboard and pad are merged into one key state first, and the drive axes are then worked
 * out from the merged keys, so a key change must reach Input before updateDriveAxes runs. Pointer
 * positions depend on the sizes from setScreenSize, which window events keep current.
 */
#include "platform/input/sdl_input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/axes.h"
#include "platform/input/input.h"

namespace engine {

namespace {

// Scancodes, not key codes: WASD stays where it is on every keyboard layout.
bool mapScancode(SDL_Scancode sc, Key& out) {
    // out is written only when the result is true. handleEvent passes a Key it has not
    // initialised, so the result must be tested before the key is used.
    switch (sc) {
        case SDL_SCANCODE_UP:
            out = Key::Up;
            return true;
        case SDL_SCANCODE_DOWN:
            out = Key::Down;
            return true;
        case SDL_SCANCODE_LEFT:
            out = Key::Left;
            return true;
        case SDL_SCANCODE_RIGHT:
            out = Key::Right;
            return true;
        case SDL_SCANCODE_W:
            out = Key::W;
            return true;
        case SDL_SCANCODE_A:
            out = Key::A;
            return true;
        case SDL_SCANCODE_S:
            out = Key::S;
            return true;
        case SDL_SCANCODE_D:
            out = Key::D;
            return true;
        case SDL_SCANCODE_SPACE:
            out = Key::Space;
            return true;
        case SDL_SCANCODE_H:
            out = Key::H;
            return true;
        case SDL_SCANCODE_ESCAPE:
            out = Key::Escape;
            return true;
        case SDL_SCANCODE_AC_BACK:
            out = Key::Escape;
            return true;  // the phone's back button
        case SDL_SCANCODE_RETURN:
            out = Key::Return;
            return true;
        case SDL_SCANCODE_KP_ENTER:
            out = Key::Return;
            return true;
        case SDL_SCANCODE_F11:
            out = Key::F11;
            return true;
        case SDL_SCANCODE_C:
            out = Key::C;
            return true;
        case SDL_SCANCODE_R:
            out = Key::R;
            return true;
        case SDL_SCANCODE_P:
            out = Key::P;
            return true;
        case SDL_SCANCODE_M:
            out = Key::M;
            return true;
        default:
            return false;
    }
}

// Pad buttons are reported as keys, so they reach the game by the same path as the keyboard. The
// direction pad becomes the arrow keys and therefore drives the axes at full strength, unlike the
// stick. As with mapScancode, out is set only on true.
bool mapPadButton(uint8_t button, Key& out) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            out = Key::Space;
            return true;  // handbrake
        case SDL_CONTROLLER_BUTTON_Y:
            out = Key::H;
            return true;  // horn
        case SDL_CONTROLLER_BUTTON_START:
            out = Key::Escape;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            out = Key::Up;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            out = Key::Down;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            out = Key::Left;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            out = Key::Right;
            return true;
        default:
            return false;
    }
}

// The raw range is lopsided, -32768 to 32767. Dividing by 32767 makes the top exactly 1, and the
// clamp trims the slight overshoot below -1 at the bottom.
float axisValue(int16_t raw) { return std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f); }

// Rescaled past the dead zone so that the output still starts at 0 and reaches 1.
float deadZone(float v, float zone) {
    // With a zone of 0.2, an input of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -0.6 gives -0.5. The
    // zone must stay below 1, or the division breaks down.
    float a = std::fabs(v);
    if (a <= zone) return 0.0f;
    return std::copysign((a - zone) / (1.0f - zone), v);
}

SDL_GameController* controller(void* p) { return static_cast<SDL_GameController*>(p); }

}  // namespace

// Devices are closed while their subsystems still run. SDL counts subsystem starts, so only those
// started here are quit, which leaves other users of SDL undisturbed.
SdlInputBackend::~SdlInputBackend() {
    for (auto& [id, gc] : pads_) SDL_GameControllerClose(controller(gc));
    if (accel_) SDL_SensorClose(static_cast<SDL_Sensor*>(accel_));
    if (startedControllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (startedSensors_) SDL_QuitSubSystem(SDL_INIT_SENSOR);
}

// May be called again: a part that already started is skipped and one that failed is tried once
// more. Controllers and sensors are independent, so the lack of one does not stop the other.
void SdlInputBackend::openDevices() {
    if (!startedControllers_) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
            startedControllers_ = true;
        else
            log::warn("no game controller support: ", SDL_GetError());
    }
    if (!startedSensors_) {
        if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0)
            startedSensors_ = true;
        else
            log::info("no sensor support: ", SDL_GetError());
    }
    // The first accelerometer that opens is kept; one that fails to open is passed over for the
    // next.
    if (startedSensors_ && !accel_) {
        for (int i = 0; i < SDL_NumSensors(); ++i) {
            if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
            if (SDL_Sensor* s = SDL_SensorOpen(i)) {
                accel_ = s;
                // Sensor events name their sensor by instance id, not by the index used to open
                // it, so the id is stored for handleEvent to compare.
                accelId_ = SDL_SensorGetInstanceID(s);
                log::info("accelerometer: ", SDL_SensorGetName(s) ? SDL_SensorGetName(s) : "unnamed");
                break;
            }
        }
    }
}

void SdlInputBackend::setScreenSize(int drawableWidth, int drawableHeight, int windowWidth,
                                    int windowHeight) {
    drawW_ = drawableWidth;
    drawH_ = drawableHeight;
    // Falling back to the drawable size makes the scale 1: a drawable width of 1280 with a window
    // width of 0 leaves mouse positions as they are.
    winW_ = windowWidth > 0 ? windowWidth : drawableWidth;
    winH_ = windowHeight > 0 ? windowHeight : drawableHeight;
}

// Reads both sizes from the window an event names. On false the stored sizes are unchanged, and
// the caller decides what to use instead.
bool SdlInputBackend::learnSizeFrom(uint32_t windowId) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    if (!w) return false;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    // Without a usable drawable size, window units stand in for pixels.
    if (dw <= 0 || dh <= 0) {
        dw = ww;
        dh = wh;
    }
    if (dw <= 0 || dh <= 0) return false;
    setScreenSize(dw, dh, ww, wh);
    return true;
}

// A drawable 2560 wide over a window 1280 wide turns 100 into 200. Until a width is known the
// value passes through unscaled, which also avoids dividing by zero.
float SdlInputBackend::toDrawableX(float windowX) const {
    return winW_ > 0 ? windowX * float(drawW_) / float(winW_) : windowX;
}

float SdlInputBackend::toDrawableY(float windowY) const {
    return winH_ > 0 ? windowY * float(drawH_) / float(winH_) : windowY;
}

// The sums and the axes are reset together. SDL sends no event for a mouse at rest, so without
// this the last movement would be read again in every following frame.
void SdlInputBackend::beginFrame(Engine& engine) {
    mouseDx_ = mouseDy_ = 0;
    Input& in = Input::of(engine);
    in.setAxis(axes::kMouseX, 0.0f);
    in.setAxis(axes::kMouseY, 0.0f);
}

// Records the change for one source, then passes on whether either source holds the key. If Space
// is down on both and the pad lets go, Input still sees it held.
void SdlInputBackend::setKeySource(Input& in, int key, bool keyboard, bool down) {
    (keyboard ? keyboardHeld_ : padHeld_)[key] = down;
    in.setKey(static_cast<Key>(key), keyboardHeld_[key] || padHeld_[key]);
}

void SdlInputBackend::releaseKeyboard(Input& in) {
    for (auto& [key, held] : keyboardHeld_)
        if (held) {
            held = false;
            // A key that a pad also holds stays down, since only the keyboard's share is dropped.
            in.setKey(static_cast<Key>(key), padHeld_[key]);
        }
}

// Two keys for the same direction count once, and opposite keys cancel to 0. A result of 0 hands
// the axis to the analogue control: with Left and Right both down and the stick at 0.5,
// "Horizontal" reads 0.5.
void SdlInputBackend::updateDriveAxes(Input& in) {
    auto keys = [&](Key neg1, Key neg2, Key pos1, Key pos2) {
        float v = 0;
        if (in.getKey(pos1) || in.getKey(pos2)) v += 1;
        if (in.getKey(neg1) || in.getKey(neg2)) v -= 1;
        return v;
    };
    float h = keys(Key::Left, Key::A, Key::Right, Key::D);
    float v = keys(Key::Down, Key::S, Key::Up, Key::W);
    in.setAxis(axes::kHorizontal, h != 0 ? h : stickX_);
    // The triggers pull against each other: right at 0.75 and left at 0.25 give 0.5.
    in.setAxis(axes::kVertical, v != 0 ? v : rightTrigger_ - leftTrigger_);
}

// The left edge of the window reads -1, the middle 0 and the right edge 1; at 960 of 1280 the
// result is 2 * 960 / 1280 - 1 = 0.5. An open accelerometer has the axis to itself, otherwise the
// two would overwrite each other.
void SdlInputBackend::mouseTilt(Input& in, float windowX) {
    if (accel_ || winW_ <= 0) return;
    in.setAxis(axes::kTilt, std::clamp(2.0f * windowX / float(winW_) - 1.0f, -1.0f, 1.0f));
}

float SdlInputBackend::tiltFromAcceleration(float x, float y, float /*z*/, int orientation) {
    // At rest the accelerometer reads the reaction to gravity, pointing up. Turning the phone clockwise
    // by a turns that up vector anticlockwise by a in the device's axes; which device axis is "up" on
    // screen depends on how the phone is held.
    float side, up;
    // Each case turns device axes into screen axes: up points to the top of the picture, and side
    // is positive when the phone is turned clockwise. The two flipped cases negate both values of
    // their counterparts.
    switch (orientation) {
        case SDL_ORIENTATION_PORTRAIT:
            side = -x, up = y;
            break;
        case SDL_ORIENTATION_PORTRAIT_FLIPPED:
            side = x, up = -y;
            break;
        case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
            side = -y, up = -x;
            break;
        default:
            side = y, up = x;
            break;  // the game runs in landscape
    }
    // Lying flat, the phone has no "up" on screen to turn about.
    if (std::hypot(side, up) < 1.0f) return 0.0f;
    // The factor turns radians into degrees. In the default case x = 9.48 and y = 2.54 give about
    // 15 degrees, and 15 / 30 = 0.5; beyond 30 degrees the result stays at 1 or -1.
    float degrees = std::atan2(side, up) * 57.29578f;
    return std::clamp(degrees / kFullTiltDegrees, -1.0f, 1.0f);
}

void SdlInputBackend::handleEvent(Engine& engine, const SDL_Event& e) {
    Input& in = Input::of(engine);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            Key k;
            // A key held down sends repeated key-down events; only the first is a change of state.
            if (e.key.repeat || !mapScancode(e.key.keysym.scancode, k)) break;
            setKeySource(in, int(k), true, e.type == SDL_KEYDOWN);
            updateDriveAxes(in);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                // Without a real window behind the event (tests) its size is all there is to go by.
                if (!learnSizeFrom(e.window.windowID)) setScreenSize(e.window.data1, e.window.data2);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // The key-up events go to whichever window has focus now; without this the bus would
                // drive on with the last key held.
                releaseKeyboard(in);
                // While a finger drives the pointer, its own finger-up ends the press, so only a
                // mouse press is let go here.
                if (!hasPrimaryFinger_) in.setPointerButton(false);
                updateDriveAxes(in);
            }
            break;
        case SDL_MOUSEMOTION:
            // SDL also reports touches as a mouse; those come in below as fingers.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            in.setPointer({toDrawableX(float(e.motion.x)), toDrawableY(float(e.motion.y))});
            // Several motion events can fall in one frame, so the axes are set from the running
            // sum: 4 and then 6 pixels to the right give 10 * 0.1 = 1. Y is subtracted because SDL
            // counts it downwards.
            mouseDx_ += float(e.motion.xrel);
            mouseDy_ -= float(e.motion.yrel);
            in.setAxis(axes::kMouseX, mouseDx_ * kMouseAxisPerPixel);
            in.setAxis(axes::kMouseY, mouseDy_ * kMouseAxisPerPixel);
            mouseTilt(in, float(e.motion.x));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // The position goes first because setPointerButton takes none: the press or release
            // belongs to wherever the pointer is at that moment.
            in.setPointer({toDrawableX(float(e.button.x)), toDrawableY(float(e.button.y))});
            in.setPointerButton(e.type == SDL_MOUSEBUTTONDOWN);
            mouseTilt(in, float(e.button.x));
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // SDL's y is positive away from the user; a flipped ("natural") wheel reports it negated.
            float away = e.wheel.preciseY != 0 ? e.wheel.preciseY : float(e.wheel.y);
            // The same turn ends with the same sign either way. One notch away from the user
            // arrives as 1 and is passed on as -1; on a flipped wheel it arrives as -1, becomes 1
            // here and is again passed on as -1.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) away = -away;
            // The wheel turns where the pointer is; the motion events have put it there.
            in.addScrollWheel(-away);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window, so a size is needed to place them: 0.5
            // across a drawable 1280 wide is 640. A touch may come before any size has been set.
            if (drawW_ <= 0 || drawH_ <= 0) learnSizeFrom(e.tfinger.windowID);
            Vec2 pos{e.tfinger.x * float(drawW_), e.tfinger.y * float(drawH_)};
            int64_t id = int64_t(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                in.touchDown(id, pos);
                // A second finger is listed as a touch but leaves the pointer alone. When the
                // primary finger lifts, those still down do not take over; the next finger to go
                // down does.
                if (!hasPrimaryFinger_) {
                    hasPrimaryFinger_ = true;
                    primaryFinger_ = id;
                    in.setPointer(pos);
                    in.setPointerButton(true);
                }
            } else if (e.type == SDL_FINGERMOTION) {
                in.touchMove(id, pos);
                if (hasPrimaryFinger_ && primaryFinger_ == id) {
                    in.setPointer(pos);
                    // A drag orbits the camera on a phone as the mouse does on a desktop.
                    mouseDx_ += e.tfinger.dx * float(winW_);
                    // Finger movement is also a fraction, and the window size brings it to the
                    // units of mouse movement so that one axis scale fits both. A dy of 0.05 in a
                    // window 720 high is 36 units, or -3.6 on "Mouse Y".
                    mouseDy_ -= e.tfinger.dy * float(winH_);
                    in.setAxis(axes::kMouseX, mouseDx_ * kMouseAxisPerPixel);
                    in.setAxis(axes::kMouseY, mouseDy_ * kMouseAxisPerPixel);
                }
            } else {
                in.touchUp(id, pos);
                if (hasPrimaryFinger_ && primaryFinger_ == id) {
                    hasPrimaryFinger_ = false;
                    // Set before the release, so that the release happens where the finger lifted.
                    in.setPointer(pos);
                    in.setPointerButton(false);
                }
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
            if (!gc) {
                log::warn("cannot open game controller ", e.cdevice.which, ": ", SDL_GetError());
                break;
            }
            // The added event carries a device index, but the removed event carries an instance
            // id. pads_ is keyed by the latter so that removal finds the right entry.
            int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
            if (pads_.count(id)) {
                SDL_GameControllerClose(gc);  // already open; SDL counted a second reference
                break;
            }
            pads_[id] = gc;
            in.setGamepadCount(int(pads_.size()));
            const char* name = SDL_GameControllerName(gc);
            log::info("game controller attached: ", name ? name : "unnamed");
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = pads_.find(e.cdevice.which);
            if (it == pads_.end()) break;
            SDL_GameControllerClose(controller(it->second));
            pads_.erase(it);
            in.setGamepadCount(int(pads_.size()));
            // Stick, triggers and pad keys are shared by all pads, with no record of which one set
            // them, so they are reset when the last pad goes. Otherwise a stick held over at that
            // moment would keep steering.
            if (pads_.empty()) {
                stickX_ = leftTrigger_ = rightTrigger_ = 0;
                // setKeySource writes to the entry being visited and may add one to keyboardHeld_;
                // neither disturbs the walk through padHeld_.
                for (auto& [key, held] : padHeld_)
                    if (held) setKeySource(in, key, false, false);
                updateDriveAxes(in);
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            float v = axisValue(e.caxis.value);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    stickX_ = deadZone(v, kStickDeadZone);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    // A trigger has no negative side, so anything below 0 counts as released. With
                    // a zone of 0.05, a pull of 0.525 gives 0.475 / 0.95 = 0.5.
                    leftTrigger_ = deadZone(std::max(v, 0.0f), 0.05f);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    rightTrigger_ = deadZone(std::max(v, 0.0f), 0.05f);
                    break;
                default:
                    // The other axes feed nothing stored here, so the drive axes need no update.
                    return;
            }
            updateDriveAxes(in);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Key k;
            if (!mapPadButton(e.cbutton.button, k)) break;
            setKeySource(in, int(k), false, e.type == SDL_CONTROLLERBUTTONDOWN);
            updateDriveAxes(in);
            break;
        }
        case SDL_SENSORUPDATE:
            // Every open sensor reports through this event type, and a gyroscope's values would
            // make no sense as acceleration, so only the sensor opened here is heard.
            if (!accel_ || e.sensor.which != accelId_) break;
            // The orientation is asked for with each reading, so the tilt stays correct after the
            // screen rotates.
            in.setAxis(axes::kTilt, tiltFromAcceleration(e.sensor.data[0], e.sensor.data[1], e.sensor.data[2],
                                                         int(SDL_GetDisplayOrientation(0))));
            break;
        default:
            break;
    }
}

}  // namespace engine
