/*
 * Keeps the tree of objects, works out world poses from it and passes changes of state on to the
 * engine. Transforms store local values only; world values are computed on each call by walking
 * parent pointers, so moving a parent needs no update of its children. Ownership runs through
 * unique_ptr from scene to roots to children and components, while the parent, scene and owner
 * pointers are plain back links that must be reset whenever an object changes hands. The engine is
 * reached through the scene, and objects not yet awake change their flags without notifying it.
 */
#include "platform/core/object.h"

#include <functional>

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"

namespace engine {

// ---------------------------------------------------------------- Transform

std::atomic<uint64_t> Transform::watchedWrites_{0};

void Transform::touched() {
    ++version_;
    // Relaxed order is enough for a bare count: it publishes no other data between threads.
    if (watched_) watchedWrites_.fetch_add(1, std::memory_order_relaxed);
}

// Sums this transform's counter and those of its ancestors, so a change high in the tree shows in
// every descendant without visiting them. With own 2, parent 3 and root 1 the result is 6; moving
// the root makes it 7.
uint64_t Transform::version() const {
    uint64_t v = version_;
    for (GameObject* p = owner_.parent(); p; p = p->parent()) v += p->transform_.version_;
    return v;
}

void Transform::setLocalPosition(Vec3 p) {
    localPos_ = p;
    touched();
}

void Transform::setLocalRotation(Quat q) {
    localRot_ = q;
    touched();
}

void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    touched();
}

Quat Transform::rotation() const {
    Quat q = localRot_;
    // Each ancestor multiplies from the left, because its rotation applies after those below it.
    for (GameObject* p = owner_.parent(); p; p = p->parent()) q = p->transform_.localRot_ * q;
    return q;
}

// Multiplies scales axis by axis and ignores the rotations between levels, so it is exact only
// where those keep the axes aligned.
Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (GameObject* p = owner_.parent(); p; p = p->parent()) {
        Vec3 ps = p->transform_.localScale_;
        s = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
    }
    return s;
}

// Scale, then rotation, then translation takes the point into the parent's space, and the parent
// repeats this up to the root. With scale 2, no rotation and position (5,0,0), the point (1,0,0)
// becomes (7,0,0).
Vec3 Transform::transformPoint(Vec3 local) const {
    Vec3 p{local.x * localScale_.x, local.y * localScale_.y, local.z * localScale_.z};
    p = localRot_.rotate(p) + localPos_;
    if (GameObject* parent = owner_.parent()) return parent->transform_.transformPoint(p);
    return p;
}

Vec3 Transform::position() const {
    if (GameObject* parent = owner_.parent()) return parent->transform_.transformPoint(localPos_);
    return localPos_;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 p = world;
    // The ancestors are undone first, from the root down, then this level in the reverse order of
    // transformPoint.
    if (GameObject* parent = owner_.parent()) p = parent->transform_.inverseTransformPoint(world);
    p = localRot_.inverse().rotate(p - localPos_);
    // An axis scaled to zero has no inverse; it yields 0 rather than infinity or NaN, which would
    // spread into positions set through here.
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {safeDiv(p.x, localScale_.x), safeDiv(p.y, localScale_.y), safeDiv(p.z, localScale_.z)};
}

void Transform::setPosition(Vec3 p) {
    if (GameObject* parent = owner_.parent()) p = parent->transform_.inverseTransformPoint(p);
    setLocalPosition(p);
}

void Transform::setRotation(Quat q) {
    // World rotation is parent * local, so the parent's inverse on the left leaves the local part.
    if (GameObject* parent = owner_.parent()) q = parent->transform_.rotation().inverse() * q;
    setLocalRotation(q);
}

void Transform::lookAt(Vec3 target) {
    Vec3 d = target - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (d.sqrLength() < 1e-12f) return;
    float yaw = std::atan2(d.x, d.z) * kRadToDeg;
    float flat = std::sqrt(d.x * d.x + d.z * d.z);
    // A positive turn about X tips the forward axis down, hence the minus: a target one up and one
    // ahead gives a pitch of -45.
    float pitch = -std::atan2(d.y, flat) * kRadToDeg;
    setRotation(Quat::fromEuler({pitch, yaw, 0}));
}

// ---------------------------------------------------------------- Component

Transform& Component::transform() const { return owner_->transform(); }

Engine& Component::engine() const {
    // A component without an owner, or whose object is in no scene with an engine, falls back to
    // the current engine.
    Engine* e = owner_ ? owner_->engine() : nullptr;
    return e ? *e : Engine::current();
}

const TypeLineage& Component::cacheLineage() const {
    lineage_ = &typeInfo().lineage;
    return *lineage_;
}

void Component::dropHook(uint8_t hook) {
    // Hooks are bits, so several can be marked empty on one component; the stale flag tells the
    // engine that its hook lists no longer match.
    emptyHooks_ |= hook;
    if (Engine::hasCurrent()) Engine::current().hookListsStale_ = true;
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (owner_ && owner_->awake_) {
        if (Engine* e = owner_->engine()) e->componentEnabledChanged(*this);
    }
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string n) : name(std::move(n)), transform_(*this) {}

GameObject::~GameObject() {
    // Children first, then components, so that a component's destructor still sees its object.
    children_.clear();
    components_.clear();
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* g = this; g; g = g->parent_)
        if (!g->active_) return false;
    return true;
}

void GameObject::setActive(bool on) {
    if (active_ == on) return;
    // Under an inactive parent the switch changes nothing in the hierarchy, so only the flag is
    // stored and the engine isn't told.
    bool parentActive = !parent_ || parent_->activeInHierarchy();
    active_ = on;
    if (awake_ && parentActive)
        if (Engine* e = engine()) e->propagateActive(*this, on);
}

void GameObject::dontDestroyOnLoad() {
    Engine* e = engine();
    if (!e) return;
    // releaseRoot searches roots only, so a child must become a root of its own scene before it
    // can move to the persistent one.
    if (parent_) setParent(nullptr, true);
    Scene* from = scene_;
    Scene* to = &e->persistentScene();
    if (from == to || !from) return;
    auto owned = from->releaseRoot(this);
    if (owned) to->addRoot(std::move(owned));
}

Component* GameObject::addComponent(const TypeInfo& type) {
    if (!type.create) return nullptr;
    return attach(type.create());
}

Component* GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner must be set before awaken, since the component reaches its object, transform and
    // engine through it.
    raw->owner_ = this;
    components_.push_back(std::move(c));
    if (awake_ && activeInHierarchy())
        if (Engine* e = engine()) e->awaken(*this);
    return raw;
}

GameObject* GameObject::findChild(const std::string& childName) const {
    for (auto& c : children_)
        if (c->name == childName && !c->destroyPending_) return c.get();
    return nullptr;
}

GameObject* GameObject::findPath(const std::string& p) const {
    const GameObject* cur = this;
    size_t start = 0;
    // The bound includes size() so that an empty path or a trailing slash ends in an empty part,
    // which is skipped: "a//b/" finds the same object as "a/b", and "" returns this object.
    while (cur && start <= p.size()) {
        size_t slash = p.find('/', start);
        std::string part = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) cur = cur->findChild(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<GameObject*>(cur);
}

void GameObject::adoptChild(std::unique_ptr<GameObject> child) {
    child->parent_ = this;
    std::function<void(GameObject&)> setScene = [&](GameObject& g) {
        g.scene_ = scene_;
        for (auto& c : g.children_) setScene(*c);
    };
    setScene(*child);
    children_.push_back(std::move(child));
}

std::unique_ptr<GameObject> GameObject::releaseChild(GameObject* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            auto owned = std::move(*it);
            children_.erase(it);
            owned->parent_ = nullptr;
            return owned;
        }
    }
    return nullptr;
}

void GameObject::setParent(GameObject* newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    // Also catches newParent being this object itself, as the walk starts there.
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    Vec3 wp = transform_.position();
    Quat wr = transform_.rotation();
    // Taken before the move, because afterwards the old ancestors can no longer be asked.
    bool wasActive = activeInHierarchy();

    // From here until it is handed on, this local pointer alone keeps the object alive.
    std::unique_ptr<GameObject> owned = parent_  ? parent_->releaseChild(this)
                                        : scene_ ? scene_->releaseRoot(this)
                                                 : nullptr;
    if (!owned) return;  // a detached root is owned by whoever built it
    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    if (newParent) {
        newParent->adoptChild(std::move(owned));
    } else if (targetScene) {
        targetScene->addRoot(std::move(owned));
    }
    // Children take the scene of their new parent.
    std::function<void(GameObject&)> setScene = [&](GameObject& g) {
        g.scene_ = targetScene;
        for (auto& c : g.children_) setScene(*c);
    };
    setScene(*this);
    if (keepWorldPose) {
        // The new parent is already linked, so these setters convert the saved world pose into its
        // space. Scale is not adjusted: localScale stays and the world size may change.
        transform_.setPosition(wp);
        transform_.setRotation(wr);
    }
    transform_.touched();  // the world pose changed with the parent, kept or not
    bool nowActive = activeInHierarchy();
    // Compares the hierarchy state, not the object's own flag: an active object moved under an
    // inactive parent is switched off here.
    if (awake_ && wasActive != nowActive)
        if (Engine* e = engine()) e->propagateActive(*this, nowActive);
}

std::string GameObject::path() const { return parent_ ? parent_->path() + "/" + name : name; }

Scene* GameObject::scene() const { return scene_; }
Engine* GameObject::engine() const { return scene_ ? scene_->engine() : nullptr; }

// ---------------------------------------------------------------- Scene

Scene::~Scene() { roots_.clear(); }

GameObject* Scene::addRoot(std::unique_ptr<GameObject> obj) {
    GameObject* raw = obj.get();
    obj->parent_ = nullptr;
    std::function<void(GameObject&)> setScene = [&](GameObject& g) {
        g.scene_ = this;
        for (auto& c : g.children_) setScene(*c);
    };
    setScene(*raw);
    roots_.push_back(std::move(obj));
    return raw;
}

std::unique_ptr<GameObject> Scene::releaseRoot(GameObject* obj) {
    for (auto it = roots_.begin(); it != roots_.end(); ++it) {
        if (it->get() == obj) {
            auto owned = std::move(*it);
            roots_.erase(it);
            return owned;
        }
    }
    return nullptr;
}

GameObject* Scene::findPath(const std::string& p) const {
    size_t slash = p.find('/');
    std::string first = p.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name != first || r->destroyPending_) continue;
        if (slash == std::string::npos) return r.get();
        // Root names may repeat, so when the rest of the path fails under one root the search goes
        // on to the next of that name.
        if (GameObject* g = r->findPath(p.substr(slash + 1))) return g;
    }
    return nullptr;
}

}  // namespace engine
