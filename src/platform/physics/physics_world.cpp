#include "platform/physics/physics_world.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact_book.h"
#include "platform/physics/footprint.h"
#include "platform/physics/plane.h"
#include "platform/physics/rigidbody.h"

namespace engine {

using physics_detail::ContactBook;
using physics_detail::ContactEvent;
using physics_detail::ContactKind;

namespace {

// A mainstream default material: some grip between bodies that rub, no bounce.
constexpr float kFriction = 0.6f;
// A collider whose footprint moved less than this relative to its body keeps its fixture.
constexpr float kShapeTolerance = 1e-4f;

struct PlanePose {
    b2Vec2 position;
    float angle;
};

PlanePose poseOf(const Transform& t) {
    return {plane::toPlane(t.position()), plane::angleOfYaw(t.eulerAngles().y)};
}

Collider* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

// A shape built in the frame of a body with the given pose, moved into world space the way Box2D
// places a body's fixtures, for a body that stands at the origin.
b2PolygonShape placed(const b2PolygonShape& local, const PlanePose& pose) {
    b2Transform xf(pose.position, b2Rot(pose.angle));
    b2PolygonShape world = local;
    for (int i = 0; i < local.m_count; ++i) {
        world.m_vertices[i] = b2Mul(xf, local.m_vertices[i]);
        world.m_normals[i] = b2Mul(xf.q, local.m_normals[i]);
    }
    world.m_centroid = b2Mul(xf, local.m_centroid);
    return world;
}

// The corners of a collider's solid in the plane frame of a body whose object has the given pose.
void footprintPoints(const Collider& c, const PlanePose& body, b2Vec2 (&points)[8]) {
    Vec3 corners[8];
    c.localCorners(corners);
    const Transform& t = c.transform();
    b2Rot rot(body.angle);
    for (int i = 0; i < 8; ++i)
        points[i] = b2MulT(rot, plane::toPlane(t.transformPoint(corners[i])) - body.position);
}

bool sameOutline(const b2Vec2* hull, int count, const Vec2* built, int builtCount) {
    if (count != builtCount) return false;
    for (int i = 0; i < count; ++i) {
        bool found = false;
        for (int j = 0; j < builtCount && !found; ++j)
            found = std::fabs(hull[i].x - built[j].x) <= kShapeTolerance &&
                    std::fabs(hull[i].y - built[j].y) <= kShapeTolerance;
        if (!found) return false;
    }
    return true;
}

// Every component of the collider's object, then of its Rigidbody's object when that is another one.
// Objects on their way out are skipped; the lists are snapshots, since hooks may add or remove. The
// snapshots share one buffer: a hook may deliver contacts of its own (a collider it disables), whose
// snapshot goes after this one and is gone again before this one goes on, so it is read by index.
template <class Fn>
void notify(std::vector<Ref<Component>>& snapshots, Collider& self, Fn&& fn) {
    Rigidbody* rb = self.attachedRigidbody();
    Ref<GameObject> own(&self.gameObject());
    Ref<GameObject> body(rb && &rb->gameObject() != &self.gameObject() ? &rb->gameObject() : nullptr);
    for (const Ref<GameObject>* g : {&own, &body}) {
        GameObject* obj = g->get();
        if (!obj || obj->isDestroyPending()) continue;
        const size_t begin = snapshots.size();
        for (const auto& c : obj->components())
            if (!c->isDestroyPending()) snapshots.emplace_back(c.get());
        const size_t end = snapshots.size();
        for (size_t i = begin; i < end; ++i)
            if (Component* c = snapshots[i].get()) fn(*c);
        snapshots.resize(begin);
    }
}

class FixtureQuery final : public b2QueryCallback {
public:
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
        found.push_back(f);
        return true;
    }
};

}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine),
      contacts_(std::make_unique<ContactBook>()),
      world_(std::make_unique<b2World>(b2Vec2(0, 0))) {
    world_->SetContactListener(contacts_.get());
    world_->SetAllowSleeping(false);
    engine_.addSystem(this);
    // Components that were live before the world: bodies first, so that colliders find them.
    for (Rigidbody* rb : engine_.findObjectsOfType<Rigidbody>())
        if (rb->isActiveAndEnabled()) addRigidbody(*rb);
    for (Collider* c : engine_.findObjectsOfType<Collider>())
        if (c->isActiveAndEnabled()) addCollider(*c);
}

PhysicsWorld::~PhysicsWorld() {
    engine_.removeSystem(this);
    world_->SetContactListener(nullptr);
    for (auto* list : {&statics_, &moving_, &shared_}) {
        for (auto& b : *list) {
            if (Rigidbody* rb = b->rigidbody) {
                storeVelocity(*b);
                rb->body_ = nullptr;
            }
            for (Collider* c : b->colliders) {
                c->body_ = nullptr;
                c->fixture_ = nullptr;
            }
        }
    }
    statics_.clear();
    moving_.clear();
    shared_.clear();
    world_.reset();
}

// ---------------------------------------------------------------- components coming and going

void PhysicsWorld::onComponentEnabled(Component& c) {
    if (auto* rb = c.as<Rigidbody>())
        addRigidbody(*rb);
    else if (auto* col = c.as<Collider>())
        addCollider(*col);
}

void PhysicsWorld::onComponentDisabled(Component& c) {
    if (auto* rb = c.as<Rigidbody>())
        removeRigidbody(*rb);
    else if (auto* col = c.as<Collider>())
        removeCollider(*col);
}

void PhysicsWorld::addRigidbody(Rigidbody& rb) {
    if (rb.body_) return;
    Body& b = newBody(rb.gameObject(), &rb);
    rb.body_ = &b;
    // Colliders below that stood alone or belonged to a body further up join this one.
    for (Collider* c : rb.gameObject().getComponentsInChildren<Collider>())
        if (c->body_ && c->body_ != &b && bodyFor(*c) == &b) rebind(*c);
    applyMass(b);
}

void PhysicsWorld::removeRigidbody(Rigidbody& rb) {
    Body* b = rb.body_;
    if (!b) return;
    storeVelocity(*b);
    rb.body_ = nullptr;
    // Its colliders go to the next body up, or stand alone.
    std::vector<Collider*> colliders = b->colliders;
    for (Collider* c : colliders) rebind(*c);
    destroyBody(*b);
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.body_) return;
    contacts_->add(c);
    if (Body* b = bodyFor(c))
        attach(c, *b);
    else
        attachStatic(c);
}

void PhysicsWorld::removeCollider(Collider& c) {
    if (!c.body_) return;
    std::vector<ContactEvent> exits = contacts_->remove(c);
    detach(c);
    deliver(exits);
}

// ---------------------------------------------------------------- bodies and fixtures

PhysicsWorld::Body& PhysicsWorld::newBody(GameObject& object, Rigidbody* rb) {
    auto rec = std::make_unique<Body>();
    rec->world = this;
    rec->rigidbody = rb;
    rec->object = &object;
    rec->slot = listOf(*rec).size();
    PlanePose pose = poseOf(object.transform());
    b2BodyDef def;
    def.position = pose.position;
    def.angle = pose.angle;
    def.userData.pointer = reinterpret_cast<uintptr_t>(rec.get());
    if (rb) {
        def.type = rb->isKinematic ? b2_kinematicBody : b2_dynamicBody;
        def.linearDamping = rb->drag;
        def.angularDamping = rb->angularDrag;
        def.fixedRotation = rb->freezeRotationY;
        def.linearVelocity = plane::toPlane(rb->velocity_);
        def.angularVelocity = plane::angularVelocityOf(rb->yawRate_);
        rec->mass = rb->mass;
        rec->drag = rb->drag;
        rec->angularDrag = rb->angularDrag;
        rec->kinematic = rb->isKinematic;
        rec->fixedRotation = rb->freezeRotationY;
    } else {
        def.type = b2_staticBody;
    }
    rec->body = world_->CreateBody(&def);
    rec->version = object.transform().version();
    rec->writtenPosition = rec->body->GetPosition();
    rec->writtenAngle = rec->body->GetAngle();
    auto& list = listOf(*rec);
    if (!rb) {
        watches_.emplace_back();  // armed by the first step's check
        allArmed_ = false;
    }
    list.push_back(std::move(rec));
    return *list.back();
}

void PhysicsWorld::destroyBody(Body& b) {
    world_->DestroyBody(b.body);
    auto& list = listOf(b);
    size_t slot = b.slot;
    if (&list == &statics_) {
        watches_[slot] = watches_.back();
        watches_.pop_back();
    }
    if (slot + 1 != list.size()) {
        list[slot] = std::move(list.back());
        list[slot]->slot = slot;
    }
    list.pop_back();
}

void PhysicsWorld::storeVelocity(Body& b) {
    // Kept by the component while it has no body, and given to the next one.
    b2Vec2 v = b.body->GetLinearVelocity();
    b.rigidbody->velocity_.x = v.x;
    b.rigidbody->velocity_.z = v.y;
    b.rigidbody->yawRate_ = plane::yawRateOf(b.body->GetAngularVelocity());
}

std::vector<std::unique_ptr<PhysicsWorld::Body>>& PhysicsWorld::listOf(const Body& b) {
    return b.rigidbody ? moving_ : b.shared ? shared_ : statics_;
}

PhysicsWorld::Body* PhysicsWorld::bodyFor(const Collider& c) const {
    for (const GameObject* g = &c.gameObject(); g; g = g->parent())
        if (Rigidbody* rb = g->getComponent<Rigidbody>(); rb && rb->body_) return rb->body_;
    return nullptr;
}

void PhysicsWorld::attach(Collider& c, Body& b) {
    c.body_ = &b;
    b.colliders.push_back(&c);
    buildFixture(c, b);
}

void PhysicsWorld::attachStatic(Collider& c) {
    if (c.isTrigger_ || c.standsAlone_) {
        attach(c, newBody(c.gameObject(), nullptr));
        return;
    }
    Body& b = sharedWithRoom();
    c.sharedIndex_ = sharedColliders_.size();
    c.joinedStep_ = steps_;
    sharedColliders_.push_back(&c);
    sharedWatches_.emplace_back();  // armed by the next step's check
    allArmed_ = false;
    attach(c, b);
}

PhysicsWorld::Body& PhysicsWorld::sharedWithRoom() {
    // Box2D unlinks a fixture by walking its body's list: a bounded list keeps that cheap.
    for (auto it = shared_.rbegin(); it != shared_.rend(); ++it)
        if ((*it)->colliders.size() < kSharedColliders) return **it;
    auto rec = std::make_unique<Body>();
    rec->world = this;
    rec->shared = true;
    rec->slot = shared_.size();
    b2BodyDef def;
    def.type = b2_staticBody;
    def.userData.pointer = reinterpret_cast<uintptr_t>(rec.get());
    rec->body = world_->CreateBody(&def);
    shared_.push_back(std::move(rec));
    return *shared_.back();
}

void PhysicsWorld::rebind(Collider& c) {
    detach(c);
    if (Body* b = bodyFor(c))
        attach(c, *b);
    else
        attachStatic(c);
}

void PhysicsWorld::detach(Collider& c) {
    Body* b = c.body_;
    if (!b) return;
    contacts_->separate(c);
    if (c.fixture_) b->body->DestroyFixture(c.fixture_);
    c.fixture_ = nullptr;
    c.body_ = nullptr;
    std::erase(b->colliders, &c);
    if (b->shared) {
        size_t i = c.sharedIndex_;
        sharedColliders_[i] = sharedColliders_.back();
        sharedWatches_[i] = sharedWatches_.back();
        sharedColliders_[i]->sharedIndex_ = i;
        sharedColliders_.pop_back();
        sharedWatches_.pop_back();
        if (b->colliders.empty()) destroyBody(*b);
    } else if (b->rigidbody) {
        applyMass(*b);
    } else {
        destroyBody(*b);
    }
}

void PhysicsWorld::buildFixture(Collider& c, Body& b) {
    if (c.fixture_) {
        contacts_->separate(c);
        b.body->DestroyFixture(c.fixture_);
        c.fixture_ = nullptr;
    }
    // Relative to the object's pose rather than the body's: code may have moved the object since the
    // last step, and the body follows it before the next. On a shared body, the shape is the one a
    // body of its own would carry, placed where that body would stand.
    PlanePose pose = poseOf(b.shared ? c.transform() : b.object->transform());
    b2Vec2 points[8];
    footprintPoints(c, pose, points);
    b2Vec2 hull[8];
    int count = physics_detail::convexHull(points, 8, hull);
    b2PolygonShape shape = physics_detail::footprintShape(hull, count, points, 8);
    if (b.shared) shape = placed(shape, pose);

    b2FixtureDef def;
    def.shape = &shape;
    def.isSensor = c.isTrigger_;
    def.density = c.isTrigger_ ? 0.0f : 1.0f;  // only the proportions matter; triggers weigh nothing
    def.friction = kFriction;
    def.restitution = 0;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    c.fixture_ = b.body->CreateFixture(&def);

    c.builtKey_ = c.shapeKey();
    c.builtTrigger_ = c.isTrigger_;
    c.builtRelativeVersion_ = b.shared || &c.gameObject() == b.object
                                  ? 0
                                  : c.transform().version() - b.object->transform().version();
    c.builtWorldVersion_ = c.transform().version();
    c.builtHullCount_ = count;
    for (int i = 0; i < count; ++i) c.builtHull_[i] = {hull[i].x, hull[i].y};
    if (b.rigidbody) applyMass(b);
}

void PhysicsWorld::applyMass(Body& b) {
    if (!b.rigidbody || b.body->GetType() != b2_dynamicBody) return;
    // The fixtures give the centre and the spread of the mass; the Rigidbody gives the amount.
    float mass = b.rigidbody->mass > 0 ? b.rigidbody->mass : 1.0f;
    float shapeMass = 0, shapeInertia = 0;
    b2Vec2 weighted(0, 0);
    for (b2Fixture* f = b.body->GetFixtureList(); f; f = f->GetNext()) {
        if (f->GetDensity() <= 0) continue;
        b2MassData m;
        f->GetMassData(&m);
        shapeMass += m.mass;
        weighted += m.mass * m.center;
        shapeInertia += m.I;  // about the body origin
    }
    b2MassData data;
    data.mass = mass;
    if (shapeMass > 0) {
        data.center = (1.0f / shapeMass) * weighted;
        data.I = shapeInertia * (mass / shapeMass);
    } else {
        data.center.SetZero();
        data.I = mass / 6.0f;  // a solid square metre
    }
    b.body->SetMassData(&data);
}

void PhysicsWorld::applySettings(Body& b) {
    Rigidbody& rb = *b.rigidbody;
    bool massChanged = false;
    if (rb.isKinematic != b.kinematic) {
        b.kinematic = rb.isKinematic;
        for (Collider* c : b.colliders) contacts_->separate(*c);  // Box2D drops the body's contacts
        b.body->SetType(rb.isKinematic ? b2_kinematicBody : b2_dynamicBody);
        massChanged = true;
    }
    if (rb.drag != b.drag) {
        b.drag = rb.drag;
        b.body->SetLinearDamping(rb.drag);
    }
    if (rb.angularDrag != b.angularDrag) {
        b.angularDrag = rb.angularDrag;
        b.body->SetAngularDamping(rb.angularDrag);
    }
    if (rb.freezeRotationY != b.fixedRotation) {
        b.fixedRotation = rb.freezeRotationY;
        b.body->SetFixedRotation(rb.freezeRotationY);
        massChanged = true;
    }
    if (rb.mass != b.mass) {
        b.mass = rb.mass;
        massChanged = true;
    }
    if (massChanged) applyMass(b);
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::onFixedStep(float dt) {
    // Read before any check: a chain transform changed from here on (by this step's own writes or
    // another engine's) shows in the next step's count, and a watch armed below marks its chain first.
    const uint64_t writes = Transform::watchedWrites();
    const bool chainsAsArmed = writes == watchedWritesSeen_;
    watchedWritesSeen_ = writes;
    // The same for the colliders' own fields: while neither count moved and every watch is armed,
    // every static collider is as its fixture was built, and none needs reading.
    const uint64_t fields = Collider::fieldWrites();
    const bool fieldsAsSeen = fields == fieldWritesSeen_;
    fieldWritesSeen_ = fields;
    if (!chainsAsArmed || !fieldsAsSeen || !allArmed_) checkStatics(dt, chainsAsArmed);
    for (auto& b : moving_) syncIn(*b, dt);
    // Colliders that were moved under another body (or out from under theirs) change bodies now
    // that the lists are no longer walked.
    std::vector<Collider*> moved = std::move(rebind_);
    rebind_.clear();
    for (Collider* c : moved) rebind(*c);
    world_->Step(dt, kVelocityIterations, kPositionIterations);
    ++steps_;
    // Box2D updates its contacts at the start of a step, from the poses before it. A pass without
    // time (it only updates contacts) makes them those of the poses the step ended with, which are
    // the ones the transforms show when the callbacks come.
    world_->SetAutoClearForces(false);  // the step has cleared them
    world_->Step(0, 0, 0);
    world_->SetAutoClearForces(true);
    for (auto& b : moving_) syncOut(*b);
    senseKinematic();
    // The list is taken out while it is delivered: it keeps its room from step to step, and a step run
    // from inside a callback would start on a list of its own.
    std::vector<ContactEvent> events = std::move(events_);
    contacts_->collect(events);
    deliver(events);
    events.clear();
    events_ = std::move(events);
}

void PhysicsWorld::checkStatics(float dt, bool chainsAsArmed) {
    allArmed_ = true;
    // The colliders lie apart in memory and each check waits on one: asked for a few checks ahead,
    // they are there when their check comes.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < statics_.size(); ++i) {
        if (i + kAhead < watches_.size()) {
            // The check reads the collider's first line (its type), its trigger flag and the shape
            // fields near its end: the object's first four lines hold them.
            // A watch that has not been armed yet holds no collider.
            if (const char* c = reinterpret_cast<const char*>(watches_[i + kAhead].collider))
                for (int line = 0; line < 4; ++line) __builtin_prefetch(c + 64 * line);
        }
        if (watchedUnchanged(watches_[i], chainsAsArmed)) continue;
        Body& b = *statics_[i];
        if (!staticUnchanged(b)) syncIn(b, dt);
        arm(watches_[i], b);
        if (!watches_[i].collider) allArmed_ = false;
    }
    for (size_t i = 0; i < sharedColliders_.size(); ++i) {
        if (i + kAhead < sharedWatches_.size()) {
            if (const char* c = reinterpret_cast<const char*>(sharedWatches_[i + kAhead].collider))
                for (int line = 0; line < 4; ++line) __builtin_prefetch(c + 64 * line);
        }
        if (watchedUnchanged(sharedWatches_[i], chainsAsArmed)) continue;
        checkShared(*sharedColliders_[i]);
        if (!sharedWatches_[i].collider) allArmed_ = false;
    }
}

bool PhysicsWorld::staticUnchanged(const Body& b) const {
    // Most of a level's bodies are static obstacles that nothing moves: the checks syncIn would make
    // for one, in short. A static body holds exactly one collider, on the body's own object.
    if (b.colliders.size() != 1) return false;
    const Collider& c = *b.colliders.front();
    return &c.gameObject() == b.object && b.object->transform().version() == b.version &&
           c.isTrigger_ == c.builtTrigger_ && c.shapeKey() == c.builtKey_;
}

bool PhysicsWorld::watchedUnchanged(const physics_detail::StaticWatch& w, bool chainsAsArmed) {
    const Collider* c = w.collider;
    if (!c || c->isTrigger_ != w.builtTrigger) return false;
    if (const Collider::ShapeKey key = c->shapeKey(); !(key.a == w.builtShapeA) || !(key.b == w.builtShapeB))
        return false;
    if (chainsAsArmed) return true;
    // From the object up: an ancestor is only read while everything below it is as it was, so it is
    // still the ancestor (and alive).
    for (int i = 0; i < w.chainLength; ++i)
        if (w.chain[i]->ownVersion() != w.versions[i]) return false;
    return true;
}

void PhysicsWorld::checkShared(Collider& c) {
    sharedWatches_[c.sharedIndex_] = {};
    const bool unchanged = c.transform().version() == c.builtWorldVersion_ &&
                           c.isTrigger_ == c.builtTrigger_ && c.shapeKey() == c.builtKey_;
    if (!unchanged) {
        const bool carried = bodyFor(c) != nullptr;
        if (carried || c.isTrigger_ || steps_ != c.joinedStep_) {
            // Changed by code after it stood through a step: it will likely change again, and a body
            // of its own follows it at the cost of one pose. The rebinding happens after the checks.
            if (!carried) c.standsAlone_ = true;
            rebind_.push_back(&c);
            return;
        }
        // Placed or shaped after it was added and before any step: it still never moved.
        buildFixture(c, *c.body_);
    }
    armChain(sharedWatches_[c.sharedIndex_], c, c.gameObject(), c.builtWorldVersion_);
}

void PhysicsWorld::arm(physics_detail::StaticWatch& w, const Body& b) {
    w = {};
    // The step's checks have just made the body agree with its object; a body that syncIn handed to
    // the rebinding is destroyed before the next step and its watch with it.
    if (b.colliders.size() != 1 || &b.colliders.front()->gameObject() != b.object) return;
    armChain(w, *b.colliders.front(), *b.object, b.version);
}

void PhysicsWorld::armChain(physics_detail::StaticWatch& w, Collider& c, const GameObject& object,
                            uint64_t version) {
    w = {};
    int n = 0;
    for (const GameObject* g = &object; g; g = g->parent()) {
        if (n == physics_detail::StaticWatch::kMaxChain) return;
        g->transform().markWatched();
        w.chain[n] = &g->transform();
        w.versions[n] = g->transform().ownVersion();
        ++n;
    }
    if (object.transform().version() != version) return;
    w.chainLength = n;
    w.builtTrigger = c.builtTrigger_;
    w.builtShapeA = c.builtKey_.a;
    w.builtShapeB = c.builtKey_.b;
    w.collider = &c;
}

void PhysicsWorld::syncIn(Body& b, float dt) {
    Transform& t = b.object->transform();
    uint64_t version = t.version();
    bool moved = version != b.version;
    if (moved) {
        PlanePose pose = poseOf(t);
        float angle = plane::nearestAngle(b.body->GetAngle(), pose.angle);
        b.body->SetTransform(pose.position, angle);
        b.version = version;
        b.writtenPosition = pose.position;
        b.writtenAngle = angle;
    }
    if (b.rigidbody) applySettings(b);

    for (Collider* c : b.colliders) {
        // Objects between the body's and the collider's moved: placed anew, maybe under another body.
        bool shifted =
            &c->gameObject() != b.object && c->transform().version() - version != c->builtRelativeVersion_;
        if ((shifted || moved) && bodyFor(*c) != (b.rigidbody ? &b : nullptr)) {
            rebind_.push_back(c);
            continue;
        }
        bool rebuild = shifted || c->shapeKey() != c->builtKey_ || c->isTrigger_ != c->builtTrigger_;
        if (!rebuild && moved) {
            // A teleport keeps the footprint unless the object was also scaled, pitched or rolled.
            b2Vec2 points[8], hull[8];
            footprintPoints(*c, poseOf(t), points);
            int count = physics_detail::convexHull(points, 8, hull);
            rebuild = !sameOutline(hull, count, c->builtHull_, c->builtHullCount_);
        }
        if (rebuild) buildFixture(*c, b);
    }

    if (!b.rigidbody) return;
    Rigidbody& rb = *b.rigidbody;
    if (b.movePending || b.rotatePending) {
        if (b.body->GetType() == b2_kinematicBody) {
            b.ownVelocity = b.body->GetLinearVelocity();
            b.ownAngularVelocity = b.body->GetAngularVelocity();
            b.restoreVelocity = true;
            if (b.movePending)
                b.body->SetLinearVelocity((1.0f / dt) * (b.moveTarget - b.body->GetPosition()));
            if (b.rotatePending) {
                float a = b.body->GetAngle();
                b.body->SetAngularVelocity((plane::nearestAngle(a, b.rotateTarget) - a) / dt);
            }
        }
        b.movePending = b.rotatePending = false;
    }
    if (rb.freezePositionX || rb.freezePositionZ) {
        b.positionBeforeStep = b.body->GetPosition();
        b2Vec2 v = b.body->GetLinearVelocity();
        if (rb.freezePositionX) v.x = 0;
        if (rb.freezePositionZ) v.y = 0;
        b.body->SetLinearVelocity(v);
    }
}

void PhysicsWorld::syncOut(Body& b) {
    if (!b.rigidbody) return;
    Rigidbody& rb = *b.rigidbody;
    if (b.restoreVelocity) {
        b.body->SetLinearVelocity(b.ownVelocity);
        b.body->SetAngularVelocity(b.ownAngularVelocity);
        b.restoreVelocity = false;
    }
    if (rb.freezePositionX || rb.freezePositionZ) {
        // Contacts may still have pushed the body along a frozen axis during the step.
        b2Vec2 p = b.body->GetPosition();
        b2Vec2 v = b.body->GetLinearVelocity();
        if (rb.freezePositionX) p.x = b.positionBeforeStep.x, v.x = 0;
        if (rb.freezePositionZ) p.y = b.positionBeforeStep.y, v.y = 0;
        if (p != b.body->GetPosition()) b.body->SetTransform(p, b.body->GetAngle());
        b.body->SetLinearVelocity(v);
    }

    b2Vec2 p = b.body->GetPosition();
    float angle = b.body->GetAngle();
    bool moved = p != b.writtenPosition;
    bool turned = angle != b.writtenAngle;
    if (!moved && !turned) return;
    Transform& t = b.object->transform();
    uint64_t before = t.version();
    if (moved) {
        Vec3 wp = t.position();
        t.setPosition({p.x, wp.y, p.y});
    }
    if (turned) {
        Vec3 e = t.eulerAngles();
        e.y = plane::yawOfAngle(angle);
        t.setEulerAngles(e);
    }
    // Only this write is accounted for: a parent written after this body still reads as a move.
    b.version += t.version() - before;
    b.writtenPosition = p;
    b.writtenAngle = angle;
}

void PhysicsWorld::senseKinematic() {
    // Box2D pairs only bodies of which one is dynamic; a kinematic body's triggers (or a kinematic
    // body inside a trigger) are tested here against static and kinematic bodies.
    FixtureQuery query;
    for (auto& up : moving_) {
        Body& b = *up;
        if (b.body->GetType() != b2_kinematicBody) continue;
        for (Collider* c : b.colliders) {
            b2Fixture* f = c->fixture_;
            query.found.clear();
            world_->QueryAABB(&query, f->GetAABB(0));
            for (b2Fixture* g : query.found) {
                b2Body* other = g->GetBody();
                if (other == b.body || other->GetType() == b2_dynamicBody) continue;
                if (!f->IsSensor() && !g->IsSensor()) continue;
                Collider* oc = colliderOf(g);
                if (other->GetType() == b2_kinematicBody && oc->id_ < c->id_) continue;  // its own pass
                if (b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, b.body->GetTransform(),
                                  other->GetTransform()))
                    contacts_->touch(*c, *oc);
            }
        }
    }
}

// ---------------------------------------------------------------- callbacks

void PhysicsWorld::deliver(const std::vector<ContactEvent>& events) {
    for (const ContactEvent& e : events) {
        if (!contacts_->claim(e)) continue;
        // Each side is checked again: the first side's hooks may have destroyed the second.
        switch (e.kind) {
            case ContactKind::CollisionEnter:
                for (int side = 0; side < 2; ++side) {
                    Collider* self = side == 0 ? e.lo.get() : e.hi.get();
                    Collider* other = side == 0 ? e.hi.get() : e.lo.get();
                    if (!self || !other) break;
                    Collision hit{other, other->attachedRigidbody(), &other->gameObject(),
                                  side == 0 ? -e.loVelocity : e.loVelocity, e.point};
                    notify(snapshots_, *self, [&](Component& k) { k.onCollisionEnter(hit); });
                }
                break;
            case ContactKind::TriggerEnter:
            case ContactKind::TriggerStay:
            case ContactKind::TriggerExit:
                for (int side = 0; side < 2; ++side) {
                    Collider* self = side == 0 ? e.lo.get() : e.hi.get();
                    Collider* other = side == 0 ? e.hi.get() : e.lo.get();
                    if (!self || !other) break;
                    notify(snapshots_, *self, [&](Component& k) {
                        if (e.kind == ContactKind::TriggerEnter)
                            k.onTriggerEnter(*other);
                        else if (e.kind == ContactKind::TriggerStay)
                            k.onTriggerStay(*other);
                        else
                            k.onTriggerExit(*other);
                    });
                }
                break;
        }
    }
}

}  // namespace engine
