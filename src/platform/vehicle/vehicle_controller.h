#pragma once
// The bus's vehicle controller: engine, semi-automatic gearbox, brakes and steering on a rigid body,
// driven by the player's input in one of the mobile input modes. Game code sees only the operations
// below; the handling model inside is the platform's own.
#include <string>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/type_registry.h"
#include "platform/input/mobile_input.h"

namespace engine {

class PlayableSound;
class Rigidbody;
struct Collision;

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

// Each physics step, while it is enabled, the controller drives its object's Rigidbody (see handling.h).
// The controls come from the Input only while canControl and engineRunning; otherwise they are zero:
// no brake either, so a bus whose control is taken away rolls out under rolling resistance. Without
// the semi-automatic gearbox the bus stays in first gear, whose top speed is half of maxSpeed.
// A disabled controller leaves the body to plain physics.
// The engine's hum is the sound (an AudioSource) with clip "engine" on the same object: StartEngine plays it,
// KillEngine stops it, and while the engine runs its pitch rises from 1 at rest to 2 at maxSpeed.
class VehicleController : public Component {
    ENGINE_COMPONENT(VehicleController)
public:
    // Handling, tuned per bus in its prefab.
    float mass = 1500;               // kg, given to the rigid body
    float maxEngineForce = 6000;     // N at the wheels in first gear
    float maxSpeed = 60;             // km/h
    float reverseMaxSpeed = 15;      // km/h
    float brakeForce = 12000;        // N
    float maxSteerAngle = 35;        // degrees at low speed
    float highSpeedSteerAngle = 12;  // degrees at top speed
    float wheelBase = 4.5f;          // m, between the axles
    float rearAxleOffset = -1.5f;    // m, rear axle along the body's forward axis from the body's origin
    float lateralGrip = 8;           // how strongly sideways sliding is cancelled (1/s)
    float rollingResistance = 0.5f;  // m/s² of deceleration while rolling (N per kg)
    int gears = 5;
    float steerRate = 2.5f;  // how fast the wheel follows the steering input (full range per second)

    bool semiAutomaticGearbox = false;
    bool canControl = true;  // player control
    bool engineRunning = false;

    void StartEngine();
    void KillEngine();
    void setSemiAutomaticGearbox(bool on) { semiAutomaticGearbox = on; }
    void setCanControl(bool on) { canControl = on; }

    float speed() const;  // m/s, signed along the body's forward axis
    float speedKmh() const { return speed() * 3.6f; }
    // 1..gears forward, -1 reverse.
    int gear() const { return gear_; }
    // What the driver asked for in the last step (zero while the bus is not under control).
    const DriverControls& controls() const { return controls_; }
    // Where the wheel actually is, -1..1: the steering input after the steering rate.
    float steering() const { return steer_; }
    // Collisions heard so far (after the listeners).
    int collisionCount() const { return collisions_; }
    Rigidbody* body() const;

    void onCreate() override;
    void onUpdate() override;
    void onFixedUpdate() override;
    void onCollisionEnter(const Collision& c) override;

private:
    DriverControls readControls() const;
    void keepUpright();
    PlayableSound* engineSound() const;
    DriverControls controls_{};
    float steer_ = 0;
    int gear_ = 1;
    int collisions_ = 0;
    bool attached_ = false;  // onCreate has run: the controller sits on an object in an engine
    // The hum found last, asked for every frame: kept while it lives on the object with that clip.
    mutable Ref<Component> humComponent_;
    mutable PlayableSound* hum_ = nullptr;
};

// The garage's stat bars, from the tuning alone (see statsOf in vehicle_controller.cpp for the formula).
struct VehicleStats {
    float topSpeedKmh = 0;
    float acceleration = 0;  // 0..1
    float handling = 0;      // 0..1
};
VehicleStats statsOf(const VehicleController& vc);

// Follows a vehicle from behind and above, smoothly.
class FollowCamera : public Component {
    ENGINE_COMPONENT(FollowCamera)
public:
    Ref<VehicleController> target;
    float distance = 10;
    float height = 4.5f;
    float lookHeight = 1.5f;
    float followSharpness = 4;  // 1/s; 0 or less follows rigidly

    void onLateUpdate() override;
    // Places the camera behind the target at once (at the start of a level).
    void snap();
};

}  // namespace engine
