#pragma once
// Colliders: the shapes of bodies in the ground plane, and the contacts they report.
//
// A collider belongs to the Rigidbody on its object or the nearest ancestor that has one: all the
// colliders under a Rigidbody make one compound body. A collider with no Rigidbody above it is a
// static obstacle. The shape in the plane is the footprint of the collider's solid: the outline of its
// corners, in world space, seen from above (for a box that is not pitched or rolled, its X–Z
// rectangle). Heights only matter for bounds().
//
// Contact callbacks (onTriggerEnter/Stay/Exit, onCollisionEnter) go to every component of the
// collider's object and, when the collider is part of a Rigidbody on another object, to every
// component of that object too: the bus's object hears about the contacts of the colliders of its
// children. Disabled behaviours hear them as well; objects that are being destroyed hear nothing more.
#include <atomic>
#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"

class b2Fixture;

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct Body;
class ContactBook;
}  // namespace physics_detail

// World axis-aligned bounds.
struct Bounds {
    Vec3 min, max;
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    // Boundary included.
    bool contains(Vec3 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
};

// What a collider's object hears about a solid contact. Everything describes the other side.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    Rigidbody* rigidbody = nullptr;    // the other collider's Rigidbody; null for a static obstacle
    GameObject* gameObject = nullptr;  // the other collider's object
    // Velocity of the other side relative to this one at the contact point when the contact began.
    Vec3 relativeVelocity;
    // Where the two touched; its height is midway between the two colliders' centres.
    Vec3 point;
};

class Collider : public Component {
    ENGINE_COMPONENT(Collider)
public:
    // A trigger reports overlaps and pushes nothing; it overlaps colliders of every kind. A pair is only
    // watched when one side is on a dynamic or kinematic body (Box2D watches pairs with a dynamic side,
    // the platform adds the kinematic ones), so two static colliders never report. A solid contact
    // needs a dynamic side: only a dynamic body is stopped by one.
    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool trigger);

    // The Rigidbody whose body this collider is part of (on the object or its nearest ancestor), or null.
    Rigidbody* attachedRigidbody() const;
    Bounds bounds() const;

    // The collider's solid as eight corners in its object's local space.
    virtual void localCorners(Vec3 (&corners)[8]) const = 0;

protected:
    // The fields that make the shape; the world compares them each step to notice changes by code.
    struct ShapeKey {
        Vec3 a, b;
        bool operator==(const ShapeKey&) const = default;
    };
    virtual ShapeKey shapeKey() const = 0;
    // Every change of a field that makes the fixture counts here, so that a world that finds the count
    // as it was needs to read no collider. The count is shared by every engine of the process.
    static void fieldChanged() { fieldWrites_.fetch_add(1, std::memory_order_relaxed); }

private:
    friend class PhysicsWorld;
    friend class physics_detail::ContactBook;
    static uint64_t fieldWrites() { return fieldWrites_.load(std::memory_order_relaxed); }
    static std::atomic<uint64_t> fieldWrites_;
    bool isTrigger_ = false;
    physics_detail::Body* body_ = nullptr;
    b2Fixture* fixture_ = nullptr;
    uint64_t id_ = 0;  // per registration with the world; orders contact pairs
    // What the fixture was built from, to notice changes made by code.
    ShapeKey builtKey_;
    bool builtTrigger_ = false;
    uint64_t builtRelativeVersion_ = 0;
    Vec2 builtHull_[8];
    int builtHullCount_ = 0;
    // On a shared static body: the transform version its fixture was built at, its index in the
    // world's list of shared colliders, and the step count when it joined.
    uint64_t builtWorldVersion_ = 0;
    size_t sharedIndex_ = 0;
    uint64_t joinedStep_ = 0;
    // Found moving or changing after it had stood through a step: it keeps a body of its own.
    bool standsAlone_ = false;
};

class BoxCollider : public Collider {
    ENGINE_COMPONENT(BoxCollider)
public:
    // The local offset of the box's centre.
    Vec3 center() const { return center_; }
    void setCenter(Vec3 center);
    // The local size; X and Z make the footprint, Y the height of the bounds.
    Vec3 size() const { return size_; }
    void setSize(Vec3 size);

    void localCorners(Vec3 (&corners)[8]) const override;

protected:
    ShapeKey shapeKey() const override { return {center_, size_}; }

private:
    Vec3 center_{};
    Vec3 size_{1, 1, 1};
};

}  // namespace engine
