#pragma once
// Game objects, their transforms and components. Objects form a tree; a scene owns the roots.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace engine {

class Engine;
class GameObject;
class Scene;
struct TypeInfo;
class Collider;
struct Collision;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return localRot_; }
    void setLocalRotation(Quat q);
    Vec3 localEulerAngles() const { return localRot_.toEuler(); }
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::fromEuler(e)); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);

    // World space.
    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().toEuler(); }
    void setEulerAngles(Vec3 e) { setRotation(Quat::fromEuler(e)); }
    Vec3 lossyScale() const;
    Vec3 forward() const { return rotation().rotate({0, 0, 1}); }
    Vec3 right() const { return rotation().rotate({1, 0, 0}); }
    Vec3 up() const { return rotation().rotate({0, 1, 0}); }
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    // Turns the object so that its forward axis points at the target (up stays world up).
    void lookAt(Vec3 target);

    GameObject& gameObject() const { return owner_; }
    // Bumped whenever this transform or any ancestor moves; lets physics and rendering notice teleports.
    uint64_t version() const;
    // This transform's own share of version(): bumped when it is set or given another parent, never
    // when an ancestor moves.
    uint64_t ownVersion() const { return version_; }
    // Marks this transform as one whose changes someone watches: from then on every change of it also
    // bumps watchedWrites(), so a watcher that finds that count as it was needs to read no transform.
    // The mark stays for the transform's life. The count is shared by every engine of the process.
    void markWatched() const { watched_ = true; }
    static uint64_t watchedWrites() { return watchedWrites_.load(std::memory_order_relaxed); }

private:
    friend class GameObject;
    static std::atomic<uint64_t> watchedWrites_;
    GameObject& owner_;
    Vec3 localPos_{};
    Quat localRot_{};
    Vec3 localScale_{1, 1, 1};
    uint64_t version_ = 0;
    mutable bool watched_ = false;
    void touched();
};

// A registered component type's place among the registered types: chain[d] is the id of its
// registered ancestor at depth d and chain[depth] its own id, so "X is a Y" is one compare at Y's depth.
// Lookups by type use it instead of dynamic_cast.
struct TypeLineage {
    static constexpr int kMaxDepth = 8;
    int depth = 0;
    uint32_t chain[kMaxDepth] = {};  // ids start at 1: an empty lineage is nothing
    bool isA(const TypeLineage& base) const {
        return depth >= base.depth && chain[base.depth] == base.chain[base.depth];
    }
};

namespace detail {
// A class that declares its own registered type with ENGINE_COMPONENT, rather than one that inherits
// the declaration from a registered base. (A class without the alias fails substitution: not satisfied.)
template <class T>
concept DeclaresRegisteredType = std::is_same_v<typename T::EngineRegisteredClass, T>;
}  // namespace detail

// Base of all components. Every hook is a no-op here; a behaviour overrides only the hooks it needs.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // The registered type of this component; see type_registry.h.
    virtual const TypeInfo& typeInfo() const = 0;
    const TypeLineage& lineage() const { return lineage_ ? *lineage_ : cacheLineage(); }
    // Destroyed this frame, by itself or with its object: still present until the end of the frame.
    bool isDestroyPending() const;

    // This component as a T, or null; what dynamic_cast answers, but for a registered type an integer
    // compare. Other types (interfaces, Behaviour) go through dynamic_cast.
    template <class T>
    T* as() {
        return const_cast<T*>(std::as_const(*this).as<T>());
    }
    template <class T>
    const T* as() const {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_same_v<U, Component>) {
            return this;
        } else if constexpr (detail::DeclaresRegisteredType<U>) {
            static const TypeLineage& wanted = U::staticType().lineage;
            return lineage().isA(wanted) ? static_cast<const T*>(this) : nullptr;
        } else {
            return dynamic_cast<const T*>(this);
        }
    }

    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onStart() {}
    // The per-frame hooks do nothing here, and running this version tells the engine so: from then on
    // it calls that hook of this component no more (most components override none of the three). An
    // override must therefore not call Component's version of its hook.
    virtual void onUpdate() { dropHook(kUpdateHook); }
    virtual void onLateUpdate() { dropHook(kLateUpdateHook); }
    virtual void onFixedUpdate() { dropHook(kFixedUpdateHook); }
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onDestroy() {}

private:
    friend class GameObject;
    friend class Engine;
    static constexpr uint8_t kUpdateHook = 1, kLateUpdateHook = 2, kFixedUpdateHook = 4;
    void dropHook(uint8_t hook);
    GameObject* owner_ = nullptr;
    uint8_t emptyHooks_ = 0;  // per-frame hooks found to be Component's own (they do nothing)
    bool enabled_ = true;
    bool created_ = false;       // onCreate has run
    bool enableCalled_ = false;  // onEnable ran without a matching onDisable
    bool started_ = false;       // onStart has run
    bool destroyPending_ = false;
    int liveSlot_ = -1;                             // index in the engine's list of live components
    mutable const TypeLineage* lineage_ = nullptr;  // of typeInfo(), looked up on first use
    const TypeLineage& cacheLineage() const;
};

class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    std::string name;
    std::string tag;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool on);

    // Survives scene loads (moved into the persistent scene).
    void dontDestroyOnLoad();

    template <class T, class... A>
    T* addComponent(A&&... a) {
        return static_cast<T*>(attach(std::make_unique<T>(std::forward<A>(a)...)));
    }
    Component* addComponent(const TypeInfo& type);
    Component* attach(std::unique_ptr<Component> c);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->destroyPending_)
                if (T* t = c->template as<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        appendComponents<T>(out);
        return out;
    }
    // Depth first, this object first. Inactive objects are skipped unless asked for.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parent_)
            if (auto* t = g->getComponent<T>()) return t;
        return nullptr;
    }

    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // Direct child by exact name (inactive children included), or null.
    GameObject* findChild(const std::string& childName) const;
    // A path of child names separated by '/', from this object.
    GameObject* findPath(const std::string& path) const;
    // Moves this object under a new parent (null: a root of its scene). The world pose is kept when asked.
    void setParent(GameObject* newParent, bool keepWorldPose = true);
    // Path of names from the scene root, for messages.
    std::string path() const;

    Scene* scene() const;
    Engine* engine() const;
    bool isDestroyPending() const { return destroyPending_; }

private:
    friend class Engine;
    friend class Scene;
    friend class Transform;
    friend class SceneBuilder;
    friend class Component;
    template <class T>
    void appendComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (!c->destroyPending_)
                if (T* t = c->template as<T>()) out.push_back(t);
    }
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        appendComponents<T>(out);
        for (auto& ch : children_) ch->template collectInChildren<T>(out, includeInactive);
    }
    void adoptChild(std::unique_ptr<GameObject> child);
    std::unique_ptr<GameObject> releaseChild(GameObject* child);

    Transform transform_;
    bool active_ = true;
    bool destroyPending_ = false;
    bool awake_ = false;  // the object has been handed to a running engine
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
};

// The scene that an object belongs to; a collection of root objects.
class Scene {
public:
    explicit Scene(std::string name = "", int buildIndex = -1)
        : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    GameObject* addRoot(std::unique_ptr<GameObject> obj);
    std::unique_ptr<GameObject> releaseRoot(GameObject* obj);
    GameObject* findPath(const std::string& path) const;
    Engine* engine() const { return engine_; }

private:
    friend class Engine;
    friend class GameObject;
    std::string name_;
    int buildIndex_;
    Engine* engine_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

inline bool Component::isDestroyPending() const {
    return destroyPending_ || (owner_ && owner_->isDestroyPending());
}

}  // namespace engine
