/*
 * Turns calls in world space and yaw degrees into Box2D calls in the ground plane, and Box2D's
 * state back into world vectors. The link to the simulation is body_: while it is null, reads fall
 * back to the stored velocity or the transform, velocity writes are only stored, pose moves go to
 * the transform, and forces are dropped. Calls whose result depends on mass or body type go
 * through settled() first, while plain reads of pose and velocity ask the body directly. Height is
 * never simulated, so each returned Y comes from velocity_ or the transform.
 */
#include "platform/physics/rigidbody.h"

#include <box2d/box2d.h>

#include "platform/core/register.h"
#include "platform/physics/body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/plane.h"

namespace engine {

// Only the public settings are registered; velocities and the body link are run-time state and
// stay out.
ENGINE_REGISTER(Rigidbody, "Rigidbody", "") {
    t.field("mass", &Rigidbody::mass);
    t.field("drag", &Rigidbody::drag);
    t.field("angularDrag", &Rigidbody::angularDrag);
    t.field("useGravity", &Rigidbody::useGravity);
    t.field("isKinematic", &Rigidbody::isKinematic);
    t.field("freezePositionX", &Rigidbody::freezePositionX);
    t.field("freezePositionY", &Rigidbody::freezePositionY);
    t.field("freezePositionZ", &Rigidbody::freezePositionZ);
    t.field("freezeRotationX", &Rigidbody::freezeRotationX);
    t.field("freezeRotationY", &Rigidbody::freezeRotationY);
    t.field("freezeRotationZ", &Rigidbody::freezeRotationZ);
}

// Applying the fields first means that a mass or isKinematic set just before a force or move
// already counts in that call.
b2Body* Rigidbody::settled() const {
    if (!body_) return nullptr;
    body_->world->applySettings(*body_);
    return body_->body;
}

Vec3 Rigidbody::velocity() const {
    if (!body_) return velocity_;
    // While a body exists, X and Z of velocity_ may be out of date, as collisions and forces
    // change only the body; Y lives nowhere else.
    return plane::fromPlane(body_->body->GetLinearVelocity(), velocity_.y);
}

void Rigidbody::setVelocity(Vec3 v) {
    velocity_ = v;
    if (body_) body_->body->SetLinearVelocity(plane::toPlane(v));
}

Vec3 Rigidbody::angularVelocity() const {
    return {0, body_ ? plane::yawRateOf(body_->body->GetAngularVelocity()) : yawRate_, 0};
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    yawRate_ = w.y;
    if (body_) body_->body->SetAngularVelocity(plane::angularVelocityOf(w.y));
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    b2Body* b = settled();
    if (!b) return;
    b2Vec2 f = plane::toPlane(force);
    switch (mode) {
        case ForceMode::Force:
            b->ApplyForceToCenter(f, true);
            break;
        case ForceMode::Acceleration:
            // Box2D divides a force by the mass, so multiplying by it first cancels out: at mass
            // 4, an acceleration of 3 is applied as 12 N and gives 3 m/s² again.
            b->ApplyForceToCenter(b->GetMass() * f, true);
            break;
        case ForceMode::Impulse:
            b->ApplyLinearImpulseToCenter(f, true);
            break;
        case ForceMode::VelocityChange:
            b->ApplyLinearImpulseToCenter(b->GetMass() * f, true);
            break;
    }
}

void Rigidbody::addRelativeForce(Vec3 force, ForceMode mode) {
    if (!body_) return;
    // Local +X and +Z are the body's local x and y (see plane.h).
    b2Vec2 world = body_->body->GetWorldVector(b2Vec2(force.x, force.z));
    // At yaw 90 a force of (0, 0, 5) becomes (5, 0, 0) here. addForce settles the body, so this
    // method need not.
    addForce({world.x, force.y, world.y}, mode);
}

void Rigidbody::addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
    b2Body* b = settled();
    if (!b) return;
    b2Vec2 f = plane::toPlane(force);
    b2Vec2 p = plane::toPlane(worldPoint);
    switch (mode) {
        case ForceMode::Force:
            b->ApplyForce(f, p, true);
            break;
        case ForceMode::Acceleration:
            b->ApplyForce(b->GetMass() * f, p, true);
            break;
        case ForceMode::Impulse:
            b->ApplyLinearImpulse(f, p, true);
            break;
        case ForceMode::VelocityChange:
            b->ApplyLinearImpulse(b->GetMass() * f, p, true);
            break;
    }
}

void Rigidbody::addTorque(float yawTorque, ForceMode mode) {
    b2Body* b = settled();
    if (!b) return;
    // This flips the sign and converts no units: a yawTorque of 3 reaches Box2D as -3.
    float t = plane::torqueOfYaw(yawTorque);
    switch (mode) {
        case ForceMode::Force:
            b->ApplyTorque(t, true);
            break;
        case ForceMode::Acceleration:
            b->ApplyTorque(b->GetInertia() * t, true);
            break;
        case ForceMode::Impulse:
            b->ApplyAngularImpulse(t, true);
            break;
        case ForceMode::VelocityChange:
            b->ApplyAngularImpulse(b->GetInertia() * t, true);
            break;
    }
}

Vec3 Rigidbody::position() const {
    Vec3 p = transform().position();
    if (!body_) return p;
    return plane::fromPlane(body_->body->GetPosition(), p.y);
}

float Rigidbody::yaw() const {
    if (!body_) return transform().eulerAngles().y;
    // The body's angle can pass a full turn, so it is folded: -370 degrees in Box2D reads as yaw
    // 10.
    return plane::yawOfAngle(body_->body->GetAngle());
}

Vec3 Rigidbody::worldCenterOfMass() const {
    b2Body* b = settled();
    if (!b) return transform().position();
    return plane::fromPlane(b->GetWorldCenter(), transform().position().y);
}

Vec3 Rigidbody::pointVelocity(Vec3 worldPoint) const {
    if (!body_) return velocity_;
    return plane::fromPlane(body_->body->GetLinearVelocityFromWorldPoint(plane::toPlane(worldPoint)),
                            velocity_.y);
}

void Rigidbody::movePosition(Vec3 position) {
    b2Body* b = settled();
    if (!b) {
        Vec3 p = transform().position();
        transform().setPosition({position.x, p.y, position.z});
        return;
    }
    if (b->GetType() == b2_kinematicBody) {
        // The body stays where it is until the step, so position() still gives the old place, and
        // a second call before then replaces the target.
        body_->movePending = true;
        body_->moveTarget = plane::toPlane(position);
    } else {
        b->SetTransform(plane::toPlane(position), b->GetAngle());
    }
}

void Rigidbody::moveRotation(float yaw) {
    b2Body* b = settled();
    if (!b) {
        Vec3 e = transform().eulerAngles();
        e.y = yaw;
        transform().setEulerAngles(e);
        return;
    }
    // Without this, turning from yaw 350 to 10 would run 340 degrees backwards: the angle goes
    // from -350 to -370 degrees, not to -10.
    float angle = plane::nearestAngle(b->GetAngle(), plane::angleOfYaw(yaw));
    if (b->GetType() == b2_kinematicBody) {
        body_->rotatePending = true;
        body_->rotateTarget = angle;
    } else {
        b->SetTransform(b->GetPosition(), angle);
    }
}

}  // namespace engine
