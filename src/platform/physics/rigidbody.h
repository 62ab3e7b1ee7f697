#pragma once
// A rigid body moving in the ground plane. The simulation knows X, Z and yaw; the object's height and
// its pitch and roll are left as they are. Poses and vectors are in world space; yaw in degrees
// (0 faces +Z, 90 faces +X), yaw rates in degrees per second, positive turning +Z towards +X.
//
// The body exists while the component is enabled in an active object and a PhysicsWorld runs the
// engine; without one, velocity and pose calls fall back to stored values and the transform, and
// forces are dropped. Fields may be changed at any time: they are applied before the next step, or at
// once by the calls that depend on them.
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"

class b2Body;

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct Body;
}

enum class ForceMode {
    Force,           // newtons, over the next step
    Acceleration,    // m/s², over the next step, whatever the mass
    Impulse,         // newton-seconds, at once
    VelocityChange,  // m/s, at once, whatever the mass
};

class Rigidbody : public Component {
    ENGINE_COMPONENT(Rigidbody)
public:
    float mass = 1;  // kg; the body's whole mass, however many colliders it has. Not above 0: 1.
    float drag = 0;  // linear damping, 1/s
    float angularDrag = 0.05f;
    // Gravity pulls along world Y, which the ground plane does not simulate: kept for scene data, it
    // has no effect.
    bool useGravity = true;
    // Moved only by code (setVelocity, movePosition, its transform); pushes dynamic bodies, is not pushed.
    bool isKinematic = false;
    // X and Z hold the body's coordinate (velocity along it is cut each step); Y has nothing to hold.
    bool freezePositionX = false;
    bool freezePositionY = false;
    bool freezePositionZ = false;
    // Y keeps the yaw; the plane never pitches or rolls a body, so X and Z have nothing to hold.
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;

    // Y is stored and given back but does not move the body.
    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    // The yaw rate in degrees per second as .y.
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 w);

    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    // A force in the body's own axes (+Z its forward, +X its right).
    void addRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    // Newton-metres about +Y.
    void addTorque(float yawTorque, ForceMode mode = ForceMode::Force);

    // The body's pose: X and Z from the simulation, Y from the transform.
    Vec3 position() const;
    float yaw() const;
    Vec3 worldCenterOfMass() const;
    // Velocity of the body at a world point, its turning included.
    Vec3 pointVelocity(Vec3 worldPoint) const;

    // A kinematic body travels to the pose during the next step, pushing what is in the way; any other
    // body is put there at once. Only X and Z of the position count.
    void movePosition(Vec3 position);
    void moveRotation(float yaw);

private:
    friend class PhysicsWorld;
    // The body with the current fields applied, so that mass and type are the ones just set; or null.
    b2Body* settled() const;
    physics_detail::Body* body_ = nullptr;
    Vec3 velocity_{};  // without a body; .y always
    float yawRate_ = 0;
};

}  // namespace engine
