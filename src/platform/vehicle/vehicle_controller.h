#pragma once
// The bus's vehicle controller: engine, semi-automatic gearbox, brakes and steering on a rigid body,
// driven by the player's input in one of the mobile input modes. Game code sees only the operations
// below; the handling model inside is the platform's own.
#include <string>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/type_registry.h"

namespace engine {

class Rigidbody;
struct Collision;

// The global mobile input mode: 0 on-screen buttons, 1 tilt, 2 steering wheel.
class MobileInput {
public:
    static int mode();
    static void setMode(int mode);
};

// The driver's controls for one physics step, read from the engine's Input.
struct DriverControls {
    float throttle = 0;  // 0..1
    float brake = 0;     // 0..1 (also reverse once stopped)
    float steer = 0;     // -1 (left) .. 1 (right)
    bool handbrake = false;
};

// Implemented by components on the vehicle's object that must hear of every collision before the
// controller's own handling (the game's life counter).
class VehicleCollisionListener {
public:
    virtual ~VehicleCollisionListener() = default;
    virtual void onVehicleCollision(const Collision& c) = 0;
};

class VehicleController : public Component {
    ENGINE_COMPONENT(VehicleController)
public:
    // Handling, tuned per bus in its prefab.
    float mass = 1500;             // kg, given to the rigid body
    float maxEngineForce = 6000;   // N at the wheels in first gear
    float maxSpeed = 60;           // km/h
    float reverseMaxSpeed = 15;    // km/h
    float brakeForce = 12000;      // N
    float maxSteerAngle = 35;      // degrees at low speed
    float highSpeedSteerAngle = 12;// degrees at top speed
    float wheelBase = 4.5f;        // m, between the axles
    float rearAxleOffset = -1.5f;  // m, rear axle along the body's forward axis from the body's origin
    float lateralGrip = 8;         // how strongly sideways sliding is cancelled (1/s)
    float rollingResistance = 0.8f;// N per (m/s) per kg
    int gears = 5;

    bool semiAutomaticGearbox = false;
    bool canControl = true;  // player control
    bool engineRunning = false;

    void StartEngine();
    void KillEngine();
    void setSemiAutomaticGearbox(bool on) { semiAutomaticGearbox = on; }
    void setCanControl(bool on) { canControl = on; }

    float speed() const;     // m/s, signed along the body's forward axis
    float speedKmh() const { return speed() * 3.6f; }
    int gear() const { return gear_; }
    const DriverControls& controls() const { return controls_; }
    Rigidbody* body() const;

    void onCreate() override;
    void onFixedUpdate() override;
    void onCollisionEnter(const Collision& c) override;

private:
    DriverControls readControls() const;
    DriverControls controls_{};
    int gear_ = 1;
};

// Follows a vehicle from behind and above, smoothly.
class FollowCamera : public Component {
    ENGINE_COMPONENT(FollowCamera)
public:
    Ref<VehicleController> target;
    float distance = 10;
    float height = 4.5f;
    float lookHeight = 1.5f;
    float followSharpness = 4;  // 1/s

    void onLateUpdate() override;
    // Places the camera behind the target at once (at the start of a level).
    void snap();
};

}  // namespace engine
