#pragma once
// The world's record of one Box2D body. Internal to the physics module.
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class Collider;
class GameObject;
class PhysicsWorld;
class Rigidbody;
class Transform;

namespace physics_detail {

struct Body {
    PhysicsWorld* world = nullptr;
    b2Body* body = nullptr;
    Rigidbody* rigidbody = nullptr;  // null: a static body
    // A static body that stands at the origin and carries the fixtures of many colliders, each built
    // where its own object stands; it follows no object.
    bool shared = false;
    GameObject* object = nullptr;  // whose transform the body follows and moves; null when shared
    std::vector<Collider*> colliders;
    size_t slot = 0;  // index in the world's list

    // The transform version the body agrees with; a different one means code moved the object.
    uint64_t version = 0;
    // The pose last written to the transform; an unchanged pose is not written again.
    b2Vec2 writtenPosition{0, 0};
    float writtenAngle = 0;

    // Rigidbody settings as last applied to Box2D.
    float mass = 0, drag = 0, angularDrag = 0;
    bool kinematic = false, fixedRotation = false;

    // Kinematic moves due in the next step.
    bool movePending = false, rotatePending = false;
    b2Vec2 moveTarget{0, 0};
    float rotateTarget = 0;
    // The body's own velocity, given back after a step that a kinematic move drove.
    bool restoreVelocity = false;
    b2Vec2 ownVelocity{0, 0};
    float ownAngularVelocity = 0;

    b2Vec2 positionBeforeStep{0, 0};  // for frozen coordinates
};

// What a static collider was last found agreeing with, kept in an array beside the world's list of
// static bodies (or of the colliders on shared bodies), so that the check before each step reads it and
// the collider without going through the body and the object tree. Armed only for a collider whose
// fixture was built where its object now stands.
struct StaticWatch {
    static constexpr int kMaxChain = 8;  // deeper objects are checked in full
    Collider* collider = nullptr;        // null: not armed
    int chainLength = 0;
    // What the collider's fixture was built from, copied here so that the check reads only the
    // collider's live fields.
    bool builtTrigger = false;
    Vec3 builtShapeA, builtShapeB;
    // The object's transform, then its ancestors', each with its own version when armed. A change of
    // parent bumps the transform that moved, so while none changed the chain is still the object's.
    const Transform* chain[kMaxChain] = {};
    uint64_t versions[kMaxChain] = {};
};

}  // namespace physics_detail
}  // namespace engine
