#include "platform/vehicle/handling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/math.h"
#include "platform/vehicle/vehicle_controller.h"

namespace engine::handling {

namespace {
constexpr float kKmh = 1.0f / 3.6f;

float positiveMass(const VehicleController& vc) { return vc.mass > 0 ? vc.mass : 1.0f; }
}  // namespace

float topSpeed(const VehicleController& vc) { return std::max(vc.maxSpeed, 0.0f) * kKmh; }

float reverseTopSpeed(const VehicleController& vc) { return std::max(vc.reverseMaxSpeed, 0.0f) * kKmh; }

int gearCount(const VehicleController& vc) { return std::max(vc.gears, 1); }

float gearTopSpeed(const VehicleController& vc, int gear) {
    int n = gearCount(vc);
    if (n == 1) return topSpeed(vc);
    gear = std::clamp(gear, 1, n);
    float share = kFirstGearShare + (1.0f - kFirstGearShare) * float(gear - 1) / float(n - 1);
    return topSpeed(vc) * share;
}

float gearPull(const VehicleController& vc, int gear) {
    int n = gearCount(vc);
    if (n == 1 || gear <= 1) return vc.maxEngineForce;
    gear = std::min(gear, n);
    float share = 1.0f - (1.0f - kTopGearPull) * float(gear - 1) / float(n - 1);
    return vc.maxEngineForce * share;
}

int shiftedGear(const VehicleController& vc, int gear, float speed) {
    int n = gearCount(vc);
    gear = std::clamp(gear, 1, n);
    while (gear < n && speed >= kUpshiftShare * gearTopSpeed(vc, gear)) ++gear;
    while (gear > 1 && speed < kDownshiftShare * gearTopSpeed(vc, gear - 1)) --gear;
    return gear;
}

float steerAngle(const VehicleController& vc, float speed) {
    float top = topSpeed(vc);
    float share = top > 0 ? std::clamp(std::fabs(speed) / top, 0.0f, 1.0f) : 1.0f;
    return vc.maxSteerAngle + (vc.highSpeedSteerAngle - vc.maxSteerAngle) * share;
}

float yawRate(const VehicleController& vc, float speed, float steer) {
    if (vc.wheelBase <= 0) return 0;
    // Kinematic bicycle about the rear axle: the front wheels run on a circle of radius L / tan(delta)
    // around the point where the two axles' normals meet.
    float delta = std::clamp(steer, -1.0f, 1.0f) * steerAngle(vc, speed) * kDegToRad;
    return speed / vc.wheelBase * std::tan(delta);
}

Drive stepDrive(const VehicleController& vc, Drive state, const DriverControls& controls, float dt) {
    float u = state.speed;
    int gear = state.gear;
    float throttle = std::clamp(controls.throttle, 0.0f, 1.0f);
    float brake = std::clamp(controls.brake, 0.0f, 1.0f);

    // The direction of travel changes only at a standstill, on the pedal that asks for it alone.
    bool standing = std::fabs(u) < kStandingSpeed;
    if (gear < 0) {
        if (standing && throttle > 0 && brake <= 0) gear = 1;
    } else if (standing && brake > 0 && throttle <= 0) {
        gear = -1;
    }
    if (gear > 0) gear = vc.semiAutomaticGearbox ? shiftedGear(vc, gear, std::max(u, 0.0f)) : 1;

    // In reverse the pedals swap roles: the brake pedal drives, the gas pedal brakes.
    bool reverse = gear < 0;
    float pedal = controls.handbrake ? 0.0f : (reverse ? brake : throttle);
    float stopping = controls.handbrake ? 1.0f : (reverse ? throttle : brake);
    float m = positiveMass(vc);

    if (pedal > 0) {
        float dir = reverse ? -1.0f : 1.0f;
        float limit = reverse ? reverseTopSpeed(vc) : gearTopSpeed(vc, gear);
        float along = u * dir;
        // The engine stops pulling at the gear's top speed instead of overshooting it within a step.
        if (along < limit) along = std::min(limit, along + gearPull(vc, gear) * pedal / m * dt);
        u = along * dir;
    }

    // Brakes and rolling resistance after the engine, as dry friction: they take speed off towards zero
    // and stop there, so a bus held by a brake stronger than its engine stays put instead of creeping.
    float friction = std::max(vc.brakeForce, 0.0f) * stopping / m + std::max(vc.rollingResistance, 0.0f);
    float magnitude = std::max(std::fabs(u) - friction * dt, 0.0f);
    u = std::copysign(magnitude, u);
    if (magnitude == 0) u = 0;  // no negative zero: positions stay bitwise comparable

    return {u, gear};
}

float timeToSpeed(const VehicleController& vc, float speed) {
    float m = positiveMass(vc);
    int n = gearCount(vc);
    float t = 0, from = 0;
    for (int g = 1; g <= n && from < speed; ++g) {
        float to = std::min(g == n ? topSpeed(vc) : kUpshiftShare * gearTopSpeed(vc, g), speed);
        if (to <= from) continue;
        float net = gearPull(vc, g) / m - std::max(vc.rollingResistance, 0.0f);
        if (net <= 0) return std::numeric_limits<float>::infinity();
        t += (to - from) / net;
        from = to;
    }
    return from + 1e-4f >= speed ? t : std::numeric_limits<float>::infinity();
}

}  // namespace engine::handling
