/*
 * Registers the colliders' properties and implements their setters, Rigidbody lookup and world
 * bounds. The setters touch no Box2D fixture: they store the value and raise the shared write
 * count, which tells a world to look for changes. Bounds come from the corners a subclass
 * supplies.
 */
#include "platform/physics/collider.h"

#include <cmath>

#include "platform/core/register.h"
#include "platform/physics/body.h"
#include "platform/physics/rigidbody.h"

namespace engine {

ENGINE_REGISTER(Collider, "Collider", "") {
    t.property("isTrigger", &Collider::isTrigger, &Collider::setTrigger);
}

ENGINE_REGISTER(BoxCollider, "BoxCollider", "Collider") {
    t.property("center", &BoxCollider::center, &BoxCollider::setCenter);
    t.property("size", &BoxCollider::size, &BoxCollider::setSize);
}

std::atomic<uint64_t> Collider::fieldWrites_{0};

void Collider::setTrigger(bool trigger) {
    // An equal value must not raise the count, or worlds would recheck colliders for nothing.
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    fieldChanged();
}

void BoxCollider::setCenter(Vec3 center) {
    if (center == center_) return;
    center_ = center;
    fieldChanged();
}

void BoxCollider::setSize(Vec3 size) {
    if (size == size_) return;
    size_ = size;
    fieldChanged();
}

// In a world the body's record decides, and null means a static body. Otherwise the search climbs
// from the collider's own object, passing over disabled Rigidbodies.
Rigidbody* Collider::attachedRigidbody() const {
    if (body_) return body_->rigidbody;
    // Not in a world: the Rigidbody it would join.
    for (const GameObject* g = &gameObject(); g; g = g->parent())
        if (Rigidbody* rb = g->getComponent<Rigidbody>(); rb && rb->enabled()) return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    Vec3 corners[8];
    localCorners(corners);
    const Transform& t = transform();
    // Starting from a real corner keeps the origin from being drawn into the box.
    Vec3 first = t.transformPoint(corners[0]);
    Bounds b{first, first};
    for (int i = 1; i < 8; ++i) {
        Vec3 p = t.transformPoint(corners[i]);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
    return b;
}

void BoxCollider::localCorners(Vec3 (&corners)[8]) const {
    // A negative size yields the same box as its positive counterpart.
    Vec3 h{std::fabs(size_.x) * 0.5f, std::fabs(size_.y) * 0.5f, std::fabs(size_.z) * 0.5f};
    // Bits 0, 1 and 2 of i pick the signs of x, y and z: corner 5 is +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        corners[i] = center_ + Vec3{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
}

}  // namespace engine
