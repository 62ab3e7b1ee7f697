#pragma once
// The physics of one engine: a Box2D world lying in the ground plane (so without gravity), kept in
// step with the objects' Rigidbody and Collider components.
//
// Each fixed step: bodies whose objects were moved by code (their transform version changed) are put
// where the objects now are and changed fields are applied; Box2D steps; the bodies' poses are written
// back into the transforms (X, Z and yaw; the height, pitch and roll stay); then the contact callbacks
// that are due are delivered, never from inside Box2D. At time scale 0 the engine runs no fixed steps
// and the world stands still.
//
// Trigger stays come once per physics step for each pair of colliders still overlapping, from the
// step after the enter. A collider that is disabled or destroyed while overlapping a trigger gives
// its exits at once, while it can still be named; the side that is being destroyed does not hear them.
//
// Bodies never sleep: a body at rest still notices a trigger that appears around it. Box2D moves a
// body at most 2 m per step (100 m/s at 50 Hz).
//
// Box2D walks every body in each step, static ones included, and a level holds thousands of static
// obstacles. So a solid collider with no Rigidbody above it becomes a fixture of a shared static body
// (a few dozen colliders to each), built where its object stands. One that code changes after it has
// stood through a step (moved, reshaped, made a trigger) leaves for a static body of its own, which
// follows its object from then on; triggers always have their own.
//
// The world must not outlive its engine; destroying it first removes every body quietly.
#include <memory>
#include <vector>

#include "platform/core/engine.h"

class b2World;

namespace engine {

class Collider;
class Rigidbody;
namespace physics_detail {
struct Body;
struct StaticWatch;
class ContactBook;
struct ContactEvent;
}  // namespace physics_detail

class PhysicsWorld : public EngineSystem {
public:
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static PhysicsWorld* of(Engine& engine) { return engine.system<PhysicsWorld>(); }

    Engine& engine() const { return engine_; }
    // Box2D bodies: one per Rigidbody, one per static collider that stands alone, and the shared ones.
    size_t bodyCount() const { return statics_.size() + moving_.size() + shared_.size(); }
    static constexpr size_t kSharedColliders = 64;  // at most on one shared body

    void onFixedStep(float dt) override;
    void onComponentEnabled(Component& c) override;
    void onComponentDisabled(Component& c) override;

private:
    friend class Rigidbody;
    using Body = physics_detail::Body;

    void addRigidbody(Rigidbody& rb);
    void removeRigidbody(Rigidbody& rb);
    void addCollider(Collider& c);
    void removeCollider(Collider& c);

    Body& newBody(GameObject& object, Rigidbody* rb);
    void destroyBody(Body& b);
    void storeVelocity(Body& b);
    Body* bodyFor(const Collider& c) const;
    void attach(Collider& c, Body& b);
    // Gives a collider that no Rigidbody carries its place: a shared body or one of its own.
    void attachStatic(Collider& c);
    Body& sharedWithRoom();
    // Moves a collider to the body it now belongs to.
    void rebind(Collider& c);
    void detach(Collider& c);
    void buildFixture(Collider& c, Body& b);
    void applyMass(Body& b);
    // Rigidbody fields into Box2D; Rigidbody calls it before acting on the body.
    void applySettings(Body& b);

    // Checks the static colliders for changes made by code, and applies them.
    void checkStatics(float dt, bool chainsAsArmed);
    bool staticUnchanged(const Body& b) const;
    void checkShared(Collider& c);
    static bool watchedUnchanged(const physics_detail::StaticWatch& w, bool chainsAsArmed);
    static void arm(physics_detail::StaticWatch& w, const Body& b);
    // Arms w for collider c on object g, if g's transform is still at version.
    static void armChain(physics_detail::StaticWatch& w, Collider& c, const GameObject& g, uint64_t version);
    void syncIn(Body& b, float dt);
    void syncOut(Body& b);
    void senseKinematic();
    void deliver(const std::vector<physics_detail::ContactEvent>& events);

    Engine& engine_;
    std::unique_ptr<physics_detail::ContactBook> contacts_;
    std::unique_ptr<b2World> world_;
    // Static bodies only need watching for code that moves or reshapes them.
    std::vector<std::unique_ptr<Body>> statics_, moving_, shared_;
    std::vector<physics_detail::StaticWatch> watches_;  // one per static body, by slot
    // The colliders on shared bodies, each with its watch, by Collider::sharedIndex_.
    std::vector<Collider*> sharedColliders_;
    std::vector<physics_detail::StaticWatch> sharedWatches_;
    uint64_t steps_ = 0;
    // Transform::watchedWrites() as the last step's checks began; while it reads the same, no
    // transform of any watch's chain has changed since that watch was armed.
    uint64_t watchedWritesSeen_ = ~uint64_t{0};
    uint64_t fieldWritesSeen_ = ~uint64_t{0};  // Collider::fieldWrites(), the same way
    bool allArmed_ = false;                    // no watch was left unarmed by the last checks
    std::vector<std::unique_ptr<Body>>& listOf(const Body& b);
    std::vector<Collider*> rebind_;                     // found by syncIn, moved after it
    std::vector<physics_detail::ContactEvent> events_;  // one step's callbacks
    std::vector<Ref<Component>> snapshots_;  // the components a contact is told to, while it is told
};

}  // namespace engine
