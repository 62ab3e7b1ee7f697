#pragma once
// The bus's handling model as plain functions of its tuning, so the controller, the garage's stats and
// the tests share one set of numbers.
//
// Along the body's axis the bus is a point mass: the engine pulls with a force that steps down gear by
// gear, brakes and rolling resistance act as dry friction (they bring the bus to rest and never push it
// backwards). Sideways it is a bicycle turning about its rear axle: yaw rate = v / wheelBase × tan(steer).
// Speeds are m/s, signed along the body's forward axis; gear -1 is reverse, 1..gears forward.
namespace engine {

class VehicleController;
struct DriverControls;

namespace handling {

// Below this speed the bus counts as standing: the brake pedal may engage reverse, the gas pedal forward.
inline constexpr float kStandingSpeed = 0.3f;
// First gear runs to this share of the top speed; the other gears split the rest evenly. A bus without
// the semi-automatic gearbox stays in first gear and so tops out at this share of maxSpeed.
inline constexpr float kFirstGearShare = 0.5f;
// The top gear pulls this share of first gear's force; the gears between step down linearly.
inline constexpr float kTopGearPull = 0.6f;
// The gearbox shifts up just before a gear's top speed (where the engine would stop pulling) and down
// well below the gear beneath's top, so it does not hunt between two gears.
inline constexpr float kUpshiftShare = 0.97f;
inline constexpr float kDownshiftShare = 0.85f;

float topSpeed(const VehicleController& vc);         // maxSpeed in m/s
float reverseTopSpeed(const VehicleController& vc);  // reverseMaxSpeed in m/s
int gearCount(const VehicleController& vc);          // at least 1
// The speed a forward gear tops out at; the engine does not push the bus beyond it in that gear.
float gearTopSpeed(const VehicleController& vc, int gear);
// The engine's force at full throttle in a gear (reverse pulls like first gear).
float gearPull(const VehicleController& vc, int gear);
// The forward gear the semi-automatic gearbox picks at a speed, coming from the given gear.
int shiftedGear(const VehicleController& vc, int gear, float speed);

// Full-lock steer angle in degrees at a speed: maxSteerAngle at rest, shrinking linearly to
// highSpeedSteerAngle at the top speed.
float steerAngle(const VehicleController& vc, float speed);
// Yaw rate in radians per second (positive turns +Z towards +X) for a speed and a steer input -1..1.
float yawRate(const VehicleController& vc, float speed, float steer);

struct Drive {
    float speed = 0;  // m/s along the body's forward axis
    int gear = 1;
};
// One physics step along the body's axis.
Drive stepDrive(const VehicleController& vc, Drive state, const DriverControls& controls, float dt);

// Seconds from rest to a speed at full throttle with the semi-automatic gearbox, from the gear forces
// and the rolling resistance alone; infinite when the bus cannot reach it.
float timeToSpeed(const VehicleController& vc, float speed);

}  // namespace handling
}  // namespace engine
