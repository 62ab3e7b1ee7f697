#pragma once
// Bookkeeping of touching collider pairs. Box2D reports contacts from inside its step, when nothing
// may change the world; the book only writes them down, and after the step turns the state of each
// pair into the callbacks that are due. Internal to the physics module.
#include <box2d/box2d.h>

#include <compare>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/physics/collider.h"

namespace engine::physics_detail {

// A pair of colliders by registration id, lower first; trigger and solid contacts of the same two
// colliders are different pairs (a collider that turns into a trigger ends one and begins the other).
struct PairKey {
    uint64_t lo = 0, hi = 0;
    bool trigger = false;
    auto operator<=>(const PairKey&) const = default;
};

enum class ContactKind { CollisionEnter, TriggerExit, TriggerEnter, TriggerStay };

struct ContactEvent {
    ContactKind kind;
    PairKey key;
    Ref<Collider> lo, hi;
    Vec3 point;
    Vec3 loVelocity;  // velocity of lo relative to hi at the point
};

class ContactBook final : public b2ContactListener {
public:
    // Registers a collider under a new id.
    void add(Collider& c);
    // Forgets a collider; returns the exits due to the colliders it was still reported overlapping.
    std::vector<ContactEvent> remove(Collider& c);
    // The collider's fixture is gone: its pairs stop touching unless Box2D reports them again before
    // the next collect (a rebuilt fixture does, within the same step).
    void separate(const Collider& c);
    // A trigger overlap that Box2D does not test (kinematic against static or kinematic); valid for
    // the coming collect only.
    void touch(Collider& a, Collider& b);

    // Applies what happened since the last collect and puts the callbacks due into `out` (emptied
    // first), in delivery order: collisions, trigger exits, trigger enters, trigger stays; each group in
    // pair order.
    void collect(std::vector<ContactEvent>& out);
    // Whether an event is still due when its turn comes (earlier callbacks may have changed things);
    // marks enters as delivered.
    bool claim(const ContactEvent& e);

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

private:
    struct Raw {
        uint64_t a, b;
        bool begin, trigger;
        b2Vec2 point, velocityA;  // solid begins: where, and a's velocity relative to b
    };
    struct Pair {
        Collider* lo = nullptr;
        Collider* hi = nullptr;
        bool touching = false;
        bool reported = false;   // enter delivered (triggers) or claimed (collisions)
        bool sensed = false;     // kept by touch() rather than by Box2D
        bool sensedNow = false;  // touch() seen since the last collect
        b2Vec2 point{0, 0}, loVelocity{0, 0};
    };
    static PairKey keyOf(const Collider& a, const Collider& b, bool trigger);
    Collider* live(uint64_t id) const;

    std::unordered_map<uint64_t, Collider*> live_;  // lookups only; never iterated
    std::map<PairKey, Pair> pairs_;
    std::vector<Raw> raw_;
    std::vector<ContactEvent> exits_, enters_, stays_;  // collect's groups, kept for their room
    uint64_t nextId_ = 1;
};

}  // namespace engine::physics_detail
