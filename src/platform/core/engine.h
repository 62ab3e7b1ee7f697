#pragma once
// The engine: owns the scenes, runs the frame, schedules calls and tasks, and holds the services
// (input, clock, preference store, web client, ...) that behaviours reach through it. The services are
// handed in by the app; the engine builds none of them and knows them only by type.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/services.h"
#include "platform/core/task.h"
#include "platform/core/time.h"

namespace engine {

class SceneLoadOperation;
class SceneLoader;
struct SceneBuild;

// A module that runs inside the frame: physics, rendering, audio, input backends.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void onFrameStart() {}             // before anything else in the frame (input)
    virtual void onFixedStep(float /*dt*/) {}  // after the fixed updates of each physics step
    virtual void onRender() {}                 // after the late updates
    virtual void onFrameEnd() {}               // after the end of the frame (input clears its edges)
    virtual void onComponentEnabled(Component&) {}
    virtual void onComponentDisabled(Component&) {}
};

struct EngineConfig {
    std::string assetsDir;  // holds scenes/, prefabs/, ...
    uint64_t seed = 12345;
};

class Engine {
    friend class Component;

public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine behaviours run in (the most recently created one).
    static Engine& current();
    static bool hasCurrent();

    const EngineConfig& config() const { return config_; }
    Time& time() { return time_; }
    Random& random() { return random_; }

    // ---- services, looked up by the interface they were provided under ----
    template <class T>
    T* findService() const {
        return services_.find<T>();
    }
    // Aborts with the type's name when nothing was provided: a run set up without it is a bug.
    template <class T>
    T& service() const {
        if (T* s = services_.find<T>()) return *s;
        missingService(__PRETTY_FUNCTION__);
    }
    // The engine owns the backend from now on, until after the scenes have ended; it is registered
    // under Interface and under its own type (so that a test or a script can reach a stand-in's
    // controls), and a backend that is an EngineSystem joins the frame, first when asked. A backend
    // provided under an interface that has one already takes its place.
    template <class Interface, class Impl = Interface>
    Impl& provide(std::unique_ptr<Impl> backend, bool firstInFrame = false) {
        static_assert(std::is_base_of_v<Interface, Impl>);
        // One that comes in place of another leaves the frame to it (the old one lives on, idle).
        if constexpr (std::is_base_of_v<EngineSystem, Interface>)
            if (Interface* old = services_.find<Interface>()) removeSystem(old);
        Impl& ref = services_.own(std::move(backend));
        services_.add<Interface>(ref);
        if constexpr (!std::is_same_v<Interface, Impl>) services_.add<Impl>(ref);
        if constexpr (std::is_base_of_v<EngineSystem, Impl>) addSystem(&ref, firstInFrame);
        return ref;
    }
    // A service owned elsewhere (the session's preference store); it must outlive its use.
    template <class Interface>
    void provideExternal(Interface& service) {
        services_.add<Interface>(service);
    }
    template <class Interface>
    void withdraw() {
        services_.remove<Interface>();
    }

    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Something that takes the whole screen from the game (a full-screen advert) holds it: while held,
    // a frame runs the systems (input, interface, rendering, background loads) but no behaviour hook,
    // physics step, scheduled call or task, and the game clock stands still. The time scale is left
    // alone, so a pause set before stays a pause, and a resume set meanwhile waits for the release.
    // Holds count: each holdGame() is matched by one releaseGame().
    void holdGame() { ++holds_; }
    void releaseGame() {
        if (holds_ > 0) --holds_;
    }
    bool gameHeld() const { return holds_ > 0; }

    // A system runs in registration order; `first` puts it before those already registered.
    void addSystem(EngineSystem* s, bool first = false);
    void removeSystem(EngineSystem* s);
    // The first system that is a T. Asked every frame by components (a sound for its backend), so the
    // answer is kept until a system joins or leaves.
    template <class T>
    T* system() const {
        const void* key = &kSystemKey<T>;
        for (const SystemLookup& l : systemLookups_)
            if (l.key == key) return static_cast<T*>(l.system);
        T* found = nullptr;
        for (auto* s : systems_)
            if ((found = dynamic_cast<T*>(s))) break;
        systemLookups_.push_back({key, found});
        return found;
    }

    // ---- scenes ----
    Scene& activeScene() { return *active_; }
    // Frames whose ends have passed since the active scene was last switched (or the engine started):
    // 0 while the new scene's first frame runs. The first frames meet everything for the first time.
    int framesSinceSceneSwitch() const { return framesSinceSwitch_; }
    Scene& persistentScene() { return *persistent_; }
    SceneLoader& loader() { return *loader_; }
    // Replaces the active scene at the end of this frame. A scene that fails to load is reported in
    // the log and the current scene stays.
    void loadScene(const std::string& name);
    void loadScene(int buildIndex);
    // Starts a background load; progress rises while the scene is built over the next frames.
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(const std::string& name);
    // Makes a built scene the active one now (tests and the loader use it; normal code asks for a load).
    void activateScene(std::unique_ptr<Scene> scene);
    // Called each time a scene becomes active.
    void onSceneActivated(std::function<void(Scene&)> fn) { sceneActivated_.push_back(std::move(fn)); }

    // ---- objects ----
    // A new empty object in the active scene (or under parent), awake at once.
    GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
    // Hands a detached object tree to the engine under parent (or as a root of the active scene).
    GameObject* adopt(std::unique_ptr<GameObject> obj, GameObject* parent = nullptr);
    // A copy of the prefab resource of that name; null (and one log line) when it cannot be built.
    GameObject* instantiate(const std::string& prefabName, GameObject* parent = nullptr);
    // Destroyed at the end of the frame; until then the object still reads as present.
    void destroy(GameObject* obj);
    void destroy(Component* c);

    // Objects being destroyed this frame are left out, as find() leaves them out.
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        visitObjectsOfType<T>(includeInactive, [&](T* t) {
            found = t;
            return false;
        });
        return found;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        visitObjectsOfType<T>(includeInactive, [&](T* t) {
            out.push_back(t);
            return true;
        });
        return out;
    }
    // First active object with that exact name, or null.
    GameObject* find(const std::string& name) const;
    GameObject* findWithTag(const std::string& tag) const;
    std::vector<GameObject*> findObjectsWithTag(const std::string& tag) const;

    // ---- scheduled calls and tasks; they belong to their owner and die with it ----
    void invoke(Component& owner, const std::string& name, float delay, std::function<void()> fn);
    void invokeRepeating(Component& owner, const std::string& name, float delay, float rate,
                         std::function<void()> fn);
    void cancelInvoke(Component& owner, const std::string& name = "");
    bool isInvoking(const Component& owner, const std::string& name = "") const;
    void startTask(Component& owner, Task task);
    void stopTasks(Component& owner);
    size_t taskCount(const Component& owner) const;

    // ---- the frame ----
    // Runs one frame that took dt seconds of unscaled time.
    void frame(float dt);
    // Runs frames of fixed length until the given seconds of unscaled time have passed.
    void runFor(float seconds, float dt);

    // Internal: activation changes of a subtree (called by GameObject and Component).
    void propagateActive(GameObject& obj, bool active);
    void componentEnabledChanged(Component& c);
    // Wakes a tree that has just entered the engine: onCreate and onEnable for its active parts.
    void awaken(GameObject& obj);

private:
    struct Scheduled {
        Component* owner;
        std::weak_ptr<const void> alive;
        std::string name;
        double due;
        double interval;  // 0: once
        std::function<void()> fn;
        uint64_t order;
        bool cancelled = false;
    };
    struct RunningTask {
        Component* owner;
        std::weak_ptr<const void> alive;
        Task task;
        bool stopped = false;
    };

    // Depth first, persistent scene first; fn returns false to stop.
    template <class T, class F>
    void visitObjectsOfType(bool includeInactive, F&& fn) const {
        for (Scene* s : {persistent_.get(), active_.get()})
            for (auto& r : s->roots())
                if (!visitTree<T>(*r, includeInactive, fn)) return;
    }
    template <class T, class F>
    static bool visitTree(const GameObject& g, bool includeInactive, F& fn) {
        if (g.destroyPending_ || (!includeInactive && !g.active_)) return true;
        for (auto& c : g.components_)
            if (!c->destroyPending_)
                if (T* t = c->template as<T>(); t && !fn(t)) return false;
        for (auto& ch : g.children_)
            if (!visitTree<T>(*ch, includeInactive, fn)) return false;
        return true;
    }

    void runStarts();
    void refreshHookLists();
    // Calls one per-frame hook on the started components of a list built from live_.
    template <class F>
    void runHook(const std::vector<uint32_t>& list, F&& hook) {
        // live_ may grow during the pass (those enabled now wait for the next pass) but is not
        // compacted before the end of the frame, so the places stay valid.
        const uint32_t* places = list.data();
        size_t n = list.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = live_[places[i]];
            if (c && c->started_) hook(*c);
        }
    }
    void fixedStep();
    void runScheduled();
    void runTasks();
    void sweepTasks();
    void endOfFrame();
    void destroyNow(GameObject& obj);
    void destroyNow(Component& c);
    void tearDown(GameObject& obj);
    static void markDestroyPending(GameObject& g);
    void addLive(Component& c);
    void removeLive(Component& c);
    void switchTo(std::unique_ptr<Scene> scene);
    void forgetOwner(Component& c);
    [[noreturn]] static void missingService(const char* signature);
    // Each phase walks a copy, so that a system may join or leave while the systems are called.
    template <class F>
    void eachSystem(F&& fn) {
        phase_.assign(systems_.begin(), systems_.end());
        uint64_t removals = systemRemovals_;
        for (EngineSystem* s : phase_) {
            // One that left during this phase may be gone already.
            if (systemRemovals_ != removals &&
                std::find(systems_.begin(), systems_.end(), s) == systems_.end())
                continue;
            fn(*s);
        }
    }

    EngineConfig config_;
    Time time_;
    Random random_;
    Services services_;
    std::unique_ptr<SceneLoader> loader_;
    bool quitRequested_ = false;
    int holds_ = 0;
    template <class T>
    static constexpr char kSystemKey = 0;  // its address stands for T in systemLookups_
    struct SystemLookup {
        const void* key;
        void* system;  // a T*, or null: there is none
    };
    std::vector<EngineSystem*> systems_;
    mutable std::vector<SystemLookup> systemLookups_;
    std::vector<EngineSystem*> phase_;
    uint64_t systemRemovals_ = 0;

    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<std::function<void(Scene&)>> sceneActivated_;
    // Scene switch requested for the end of the frame.
    std::unique_ptr<Scene> pendingScene_;
    std::string pendingSceneName_;
    int pendingSceneIndex_ = -1;
    bool pendingSceneRequested_ = false;
    // Set by a scene switch: the ends of the frames that follow, once the new scene has been drawn,
    // hand the heap's freed pages back.
    int returnMemoryFrames_ = 0;
    int framesSinceSwitch_ = 0;
    std::vector<std::shared_ptr<SceneLoadOperation>> asyncLoads_;

    std::vector<Component*> live_;  // enabled components of active objects, in the order they were enabled
    bool liveHoles_ = false;
    // Places in live_ of the components whose onUpdate / onLateUpdate / onFixedUpdate may do something,
    // in live_'s order; rebuilt before a hook pass when live_ grew or was compacted, or a hook was
    // found empty. A place whose component left since reads null in live_.
    std::vector<uint32_t> updateList_, lateUpdateList_, fixedUpdateList_;
    bool hookListsStale_ = true;
    std::vector<Ref<Component>> startQueue_;
    std::vector<GameObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    std::vector<Scheduled> scheduled_;
    uint64_t scheduleOrder_ = 0;
    std::vector<std::unique_ptr<RunningTask>> tasks_;
};

// The engine an object belongs to, for code that has none at hand.
inline Engine& currentEngine() { return Engine::current(); }

}  // namespace engine
