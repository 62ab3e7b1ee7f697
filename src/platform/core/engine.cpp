#include "platform/core/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/memory.h"
#include "platform/core/scene_loader.h"

namespace engine {

namespace {
Engine* gCurrent = nullptr;
// Frames after a scene switch whose ends give freed heap pages back: a second at 60 fps.
constexpr int kReturnMemoryFrames = 60;
}

Engine& Engine::current() {
    if (!gCurrent) {
        std::fprintf(stderr, "no engine is running\n");
        std::abort();
    }
    return *gCurrent;
}

bool Engine::hasCurrent() { return gCurrent != nullptr; }

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      loader_(std::make_unique<SceneLoader>(config_.assetsDir)),
      active_(std::make_unique<Scene>("", -1)),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1)) {
    active_->engine_ = this;
    persistent_->engine_ = this;
    gCurrent = this;
}

Engine::~Engine() {
    // Scenes go first, with their hooks, while the services are still here.
    Engine* previous = gCurrent;
    gCurrent = this;
    for (Scene* s : {active_.get(), persistent_.get()}) {
        std::vector<GameObject*> roots;
        for (auto& r : s->roots()) roots.push_back(r.get());
        for (GameObject* r : roots) markDestroyPending(*r);
        for (GameObject* r : roots) tearDown(*r);
    }
    tasks_.clear();
    scheduled_.clear();
    active_.reset();
    persistent_.reset();
    asyncLoads_.clear();
    // The backends last, newest first; those that are systems leave the frame before they go.
    systems_.clear();
    systemLookups_.clear();
    services_.clear();
    gCurrent = previous == this ? nullptr : previous;
}

// ---------------------------------------------------------------- services

void Engine::missingService(const char* signature) {
    std::fprintf(stderr, "no such service was provided to the engine: %s\n", signature);
    std::abort();
}

void Engine::addSystem(EngineSystem* s, bool first) {
    if (std::find(systems_.begin(), systems_.end(), s) != systems_.end()) return;
    if (first)
        systems_.insert(systems_.begin(), s);
    else
        systems_.push_back(s);
    systemLookups_.clear();
}

void Engine::removeSystem(EngineSystem* s) {
    if (std::erase(systems_, s) > 0) ++systemRemovals_;
    systemLookups_.clear();
}

// ---------------------------------------------------------------- lifecycle

void Engine::addLive(Component& c) {
    if (c.liveSlot_ >= 0) return;
    c.liveSlot_ = int(live_.size());
    live_.push_back(&c);
    hookListsStale_ = true;
}

void Engine::refreshHookLists() {
    if (!hookListsStale_) return;
    hookListsStale_ = false;
    updateList_.clear();
    lateUpdateList_.clear();
    fixedUpdateList_.clear();
    for (size_t i = 0; i < live_.size(); ++i) {
        const Component* c = live_[i];
        if (!c) continue;
        if (!(c->emptyHooks_ & Component::kUpdateHook)) updateList_.push_back(uint32_t(i));
        if (!(c->emptyHooks_ & Component::kLateUpdateHook)) lateUpdateList_.push_back(uint32_t(i));
        if (!(c->emptyHooks_ & Component::kFixedUpdateHook)) fixedUpdateList_.push_back(uint32_t(i));
    }
}

void Engine::removeLive(Component& c) {
    if (c.liveSlot_ < 0) return;
    live_[size_t(c.liveSlot_)] = nullptr;
    c.liveSlot_ = -1;
    liveHoles_ = true;
}

// One component becomes enabled-and-active, or stops being so.
static bool wantsEnabled(const Component& c) {
    return c.enabled() && !c.gameObject().isDestroyPending() && c.gameObject().activeInHierarchy();
}

void Engine::propagateActive(GameObject& obj, bool active) {
    // Snapshot: hooks may add or remove components and children.
    std::vector<Component*> comps;
    for (auto& c : obj.components_) comps.push_back(c.get());
    for (Component* c : comps) {
        if (active) {
            if (!obj.activeInHierarchy()) return;  // a hook switched the object off again
            if (!c->created_) {
                c->created_ = true;
                c->onCreate();
            }
            if (wantsEnabled(*c) && !c->enableCalled_) {
                c->enableCalled_ = true;
                addLive(*c);
                for (auto* s : systems_) s->onComponentEnabled(*c);
                if (!c->started_) startQueue_.push_back(Ref<Component>(c));
                c->onEnable();
            }
        } else if (c->enableCalled_) {
            c->enableCalled_ = false;
            removeLive(*c);
            for (auto* s : systems_) s->onComponentDisabled(*c);
            c->onDisable();
            stopTasks(*c);
        }
    }
    std::vector<GameObject*> kids;
    for (auto& ch : obj.children_) kids.push_back(ch.get());
    for (GameObject* k : kids) {
        if (active && !obj.activeInHierarchy()) return;
        // An inactive child keeps its subtree quiet whatever its parent does. The check belongs here
        // and not at the top: obj itself has just been switched off when deactivation starts.
        if (k->parent_ == &obj && k->active_) propagateActive(*k, active);
    }
}

void Engine::componentEnabledChanged(Component& c) {
    if (!c.created_) return;  // its object has never been active; onCreate comes first
    if (wantsEnabled(c) && !c.enableCalled_) {
        c.enableCalled_ = true;
        addLive(c);
        for (auto* s : systems_) s->onComponentEnabled(c);
        if (!c.started_) startQueue_.push_back(Ref<Component>(&c));
        c.onEnable();
    } else if (!wantsEnabled(c) && c.enableCalled_) {
        c.enableCalled_ = false;
        removeLive(c);
        for (auto* s : systems_) s->onComponentDisabled(c);
        c.onDisable();
    }
}

void Engine::awaken(GameObject& obj) {
    std::function<void(GameObject&)> mark = [&](GameObject& g) {
        g.awake_ = true;
        for (auto& ch : g.children_) mark(*ch);
    };
    mark(obj);
    if (obj.activeInHierarchy()) propagateActive(obj, true);
}

void Engine::runStarts() {
    // Starts may enable further behaviours, which queue behind.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i].get();
        if (!c || c->started_ || !c->enableCalled_) continue;
        c->started_ = true;
        c->onStart();
    }
    startQueue_.clear();
}

// ---------------------------------------------------------------- objects

GameObject* Engine::createObject(const std::string& name, GameObject* parent) {
    return adopt(std::make_unique<GameObject>(name), parent);
}

GameObject* Engine::adopt(std::unique_ptr<GameObject> obj, GameObject* parent) {
    GameObject* raw = obj.get();
    if (parent) {
        parent->adoptChild(std::move(obj));
    } else {
        active_->addRoot(std::move(obj));
    }
    awaken(*raw);
    return raw;
}

GameObject* Engine::instantiate(const std::string& prefabName, GameObject* parent) {
    std::string error;
    auto obj = loader_->buildPrefab(prefabName, &error);
    if (!obj) {
        log::error(error);
        return nullptr;
    }
    return adopt(std::move(obj), parent);
}

void Engine::markDestroyPending(GameObject& g) {
    g.destroyPending_ = true;
    for (auto& ch : g.children()) markDestroyPending(*ch);
}

void Engine::destroy(GameObject* obj) {
    if (!obj || obj->destroyPending_) return;
    markDestroyPending(*obj);
    destroyObjects_.push_back(obj);
}

void Engine::destroy(Component* c) {
    if (!c || c->destroyPending_) return;
    c->destroyPending_ = true;
    destroyComponents_.push_back(c);
}

void Engine::forgetOwner(Component& c) {
    for (auto& s : scheduled_)
        if (s.owner == &c) s.cancelled = true;
    for (auto& t : tasks_)
        if (t->owner == &c) t->stopped = true;
    std::erase_if(startQueue_, [&](Ref<Component>& r) { return r.get() == &c; });
}

void Engine::destroyNow(Component& c) {
    if (c.enableCalled_) {
        c.enableCalled_ = false;
        removeLive(c);
        for (auto* s : systems_) s->onComponentDisabled(c);
        c.onDisable();
    }
    if (c.created_) c.onDestroy();
    forgetOwner(c);
}

// Runs the end-of-life hooks of a whole tree (children first) without freeing anything.
void Engine::tearDown(GameObject& obj) {
    std::vector<GameObject*> kids;
    for (auto& ch : obj.children_) kids.push_back(ch.get());
    for (GameObject* k : kids) tearDown(*k);
    std::vector<Component*> comps;
    for (auto& c : obj.components_) comps.push_back(c.get());
    for (Component* c : comps) destroyNow(*c);
}

void Engine::destroyNow(GameObject& obj) {
    tearDown(obj);
    if (obj.parent_)
        obj.parent_->releaseChild(&obj);  // the unique_ptr returned here frees the tree
    else if (obj.scene_)
        obj.scene_->releaseRoot(&obj);
}

// ---------------------------------------------------------------- lookups

GameObject* Engine::find(const std::string& name) const {
    std::function<GameObject*(GameObject&)> walk = [&](GameObject& g) -> GameObject* {
        if (!g.active_ || g.destroyPending_) return nullptr;
        if (g.name == name) return &g;
        for (auto& ch : g.children_)
            if (auto* f = walk(*ch)) return f;
        return nullptr;
    };
    for (Scene* s : {persistent_.get(), active_.get()})
        for (auto& r : s->roots())
            if (auto* f = walk(*r)) return f;
    return nullptr;
}

std::vector<GameObject*> Engine::findObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    std::function<void(GameObject&)> walk = [&](GameObject& g) {
        if (!g.active_ || g.destroyPending_) return;
        if (g.tag == tag) out.push_back(&g);
        for (auto& ch : g.children_) walk(*ch);
    };
    for (Scene* s : {persistent_.get(), active_.get()})
        for (auto& r : s->roots()) walk(*r);
    return out;
}

GameObject* Engine::findWithTag(const std::string& tag) const {
    auto all = findObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

// ---------------------------------------------------------------- scheduled calls and tasks

void Engine::invoke(Component& owner, const std::string& name, float delay, std::function<void()> fn) {
    scheduled_.push_back(Scheduled{&owner, owner.lifeToken(), name,
                                   time_.time_ + double(std::max(delay, 0.0f)), 0, std::move(fn),
                                   scheduleOrder_++});
}

void Engine::invokeRepeating(Component& owner, const std::string& name, float delay, float rate,
                             std::function<void()> fn) {
    // A non-positive rate would repeat forever within one frame; it runs once per frame instead.
    scheduled_.push_back(Scheduled{&owner, owner.lifeToken(), name,
                                   time_.time_ + double(std::max(delay, 0.0f)),
                                   rate > 0 ? double(rate) : -1.0, std::move(fn), scheduleOrder_++});
}

void Engine::cancelInvoke(Component& owner, const std::string& name) {
    for (auto& s : scheduled_)
        if (s.owner == &owner && (name.empty() || s.name == name)) s.cancelled = true;
}

bool Engine::isInvoking(const Component& owner, const std::string& name) const {
    for (auto& s : scheduled_)
        if (!s.cancelled && s.owner == &owner && (name.empty() || s.name == name)) return true;
    return false;
}

void Engine::startTask(Component& owner, Task task) {
    task.reportError();
    if (task.done()) return;  // ran to its end without waiting
    tasks_.push_back(std::make_unique<RunningTask>(RunningTask{&owner, owner.lifeToken(), std::move(task)}));
}

void Engine::stopTasks(Component& owner) {
    // Only marked: the task being resumed may be the one that asks.
    for (auto& t : tasks_)
        if (t->owner == &owner) t->stopped = true;
}

size_t Engine::taskCount(const Component& owner) const {
    return size_t(std::count_if(tasks_.begin(), tasks_.end(), [&](const auto& t) {
        return t->owner == &owner && !t->stopped && !t->task.done();
    }));
}

void Engine::runScheduled() {
    // Calls come due in order of due time, then of scheduling. A call may schedule or cancel others;
    // new calls due now run in this frame too, bounded so a zero-delay chain cannot hang the frame.
    for (int guard = 0; guard < 10000; ++guard) {
        Scheduled* next = nullptr;
        for (auto& s : scheduled_) {
            if (s.cancelled || s.alive.expired() || s.due > time_.time_) continue;
            // Destroyed during this frame: the owner still reads as present, but its calls are over.
            if (s.owner->destroyPending_ || s.owner->gameObject().isDestroyPending()) continue;
            if (!next || s.due < next->due || (s.due == next->due && s.order < next->order)) next = &s;
        }
        if (!next) break;
        std::function<void()> fn = next->fn;
        if (next->interval > 0) {
            next->due += next->interval;
            next->order = scheduleOrder_++;
        } else if (next->interval < 0) {
            next->due = time_.time_ + 1e-9;  // once per frame
        } else {
            next->cancelled = true;
        }
        fn();
    }
    std::erase_if(scheduled_, [](const Scheduled& s) { return s.cancelled || s.alive.expired(); });
}

void Engine::runTasks() {
    // Index loop over stable entries: a resumed task may start new tasks (they wait for the next
    // frame's check) or stop others (they are only marked here and freed after the loop).
    size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        RunningTask& t = *tasks_[i];
        if (t.stopped || t.alive.expired() || t.task.done()) continue;
        // Destroyed during this frame: the owner still reads as present, but its work is over.
        if (t.owner->destroyPending_ || t.owner->gameObject().isDestroyPending()) continue;
        if (!t.task.readyToResume()) continue;
        t.task.resume();
    }
    sweepTasks();
}

void Engine::sweepTasks() {
    std::erase_if(tasks_, [](auto& t) { return t->stopped || t->alive.expired() || t->task.done(); });
}

// ---------------------------------------------------------------- scenes

void Engine::loadScene(const std::string& name) {
    pendingSceneRequested_ = true;
    pendingSceneName_ = name;
    pendingSceneIndex_ = -1;
}

void Engine::loadScene(int buildIndex) {
    pendingSceneRequested_ = true;
    pendingSceneName_.clear();
    pendingSceneIndex_ = buildIndex;
}

std::shared_ptr<SceneLoadOperation> Engine::loadSceneAsync(const std::string& name) {
    auto op = std::make_shared<SceneLoadOperation>(name);
    std::string error;
    auto build = loader_->beginScene(name, &error);
    if (!build) {
        log::error(error);
        op->fail(error);
    } else {
        op->build_ = std::move(build);
    }
    asyncLoads_.push_back(op);
    return op;
}

void Engine::activateScene(std::unique_ptr<Scene> scene) { switchTo(std::move(scene)); }

void Engine::switchTo(std::unique_ptr<Scene> scene) {
    // The old scene ends with its hooks; persistent objects stay.
    std::vector<GameObject*> roots;
    for (auto& r : active_->roots()) roots.push_back(r.get());
    // Marked first, so that contacts reported while the scene ends no longer reach its behaviours.
    for (GameObject* r : roots) markDestroyPending(*r);
    for (GameObject* r : roots) tearDown(*r);
    std::erase_if(destroyObjects_, [&](GameObject* g) { return g->scene_ == active_.get(); });
    std::erase_if(destroyComponents_, [&](Component* c) { return c->gameObject().scene_ == active_.get(); });
    active_ = std::move(scene);
    active_->engine_ = this;
    framesSinceSwitch_ = 0;
    std::vector<GameObject*> fresh;
    for (auto& r : active_->roots()) fresh.push_back(r.get());
    for (GameObject* r : fresh) awaken(*r);
    for (auto& fn : sceneActivated_) fn(*active_);
}

void Engine::endOfFrame() {
    // Deferred destroys: single components first (those whose object goes too are left to it).
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (Component* c : comps) {
        GameObject& owner = c->gameObject();
        if (owner.destroyPending_) continue;
        destroyNow(*c);
        std::erase_if(owner.components_, [&](auto& p) { return p.get() == c; });
    }
    auto objs = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (GameObject* g : objs) {
        // A parent destroyed in the same frame takes this one with it.
        bool ancestorQueued = false;
        for (GameObject* p = g->parent_; p; p = p->parent_)
            if (std::find(objs.begin(), objs.end(), p) != objs.end()) ancestorQueued = true;
        if (!ancestorQueued) destroyNow(*g);
    }
    sweepTasks();
    if (liveHoles_) {
        std::erase(live_, nullptr);
        for (size_t i = 0; i < live_.size(); ++i) live_[i]->liveSlot_ = int(i);
        liveHoles_ = false;
        hookListsStale_ = true;
    }

    // The frame after a switch draws the new scene for the first time, decoding what it first uses:
    // the load's files, parse trees, the old scene and those decode buffers are all freed by now, but
    // their pages would stay with the process beside everything the following frames allocate. The
    // next frames still meet things for the first time (a software GL driver compiles a shader for
    // each new combination of state, with megabytes of scratch), and each such hole left inside the
    // heap would stay resident too; a trim costs tens of microseconds once the first is done.
    if (returnMemoryFrames_ > 0) {
        --returnMemoryFrames_;
        returnFreedMemory();
    }
    if (framesSinceSwitch_ < std::numeric_limits<int>::max()) ++framesSinceSwitch_;
    // Background loads build part of their scene each frame; one allowed and complete switches now.
    bool switched = false;
    std::shared_ptr<SceneLoadOperation> toActivate;
    for (auto& op : asyncLoads_) {
        op->advance();
        if (!toActivate && op->readyToActivate()) toActivate = op;
    }
    if (toActivate) {
        std::erase(asyncLoads_, toActivate);
        auto scene = toActivate->takeScene();
        pendingSceneRequested_ = false;
        switchTo(std::move(scene));
        toActivate->markDone();
        switched = true;
    } else if (pendingSceneRequested_) {
        pendingSceneRequested_ = false;
        std::string name = pendingSceneName_;
        if (pendingSceneIndex_ >= 0) {
            name = loader_->sceneNameAt(pendingSceneIndex_);
            if (name.empty()) {
                log::error("no scene at list position ", pendingSceneIndex_);
                return;
            }
        }
        auto result = loader_->loadScene(name);
        if (!result.scene) {
            log::error(result.error);
            return;
        }
        switchTo(std::move(result.scene));
        switched = true;
    }
    std::erase_if(asyncLoads_, [](auto& op) { return op->isDone(); });
    if (switched) returnMemoryFrames_ = kReturnMemoryFrames;
}

// ---------------------------------------------------------------- the frame

void Engine::fixedStep() {
    time_.inFixedStep_ = true;
    runStarts();
    refreshHookLists();
    runHook(fixedUpdateList_, [](Component& c) { c.onFixedUpdate(); });
    eachSystem([](EngineSystem& s) { s.onFixedStep(Time::kFixedDeltaTime); });
    time_.inFixedStep_ = false;
}

void Engine::frame(float dt) {
    Engine* previous = gCurrent;
    gCurrent = this;
    // A held game sees no time pass: its clock, physics and scheduled calls wait for the release.
    const bool heldAtStart = gameHeld();
    time_.frameCount_++;
    time_.unscaledDeltaTime_ = dt;
    time_.realtime_ += dt;
    time_.deltaTime_ = heldAtStart ? 0.0f : dt * time_.timeScale_;
    time_.time_ += double(time_.deltaTime_);

    // Input comes first: its system is registered ahead of the others.
    eachSystem([](EngineSystem& s) { s.onFrameStart(); });

    // A hold that begins in this frame's start (an advert shown by a system) already counts: the game
    // gets neither this frame's time nor its hooks.
    if (!heldAtStart && gameHeld()) {
        time_.time_ -= double(time_.deltaTime_);
        time_.deltaTime_ = 0.0f;
    }
    if (!gameHeld()) {
        time_.fixedAccumulator_ += double(time_.deltaTime_);
        // A tiny tolerance keeps 0.02 s frames at exactly one step despite rounding.
        while (time_.fixedAccumulator_ + 1e-9 >= double(Time::kFixedDeltaTime)) {
            time_.fixedAccumulator_ -= double(Time::kFixedDeltaTime);
            fixedStep();
        }

        runStarts();
        refreshHookLists();
        runHook(updateList_, [](Component& c) { c.onUpdate(); });
        runScheduled();
        runTasks();
        refreshHookLists();
        runHook(lateUpdateList_, [](Component& c) { c.onLateUpdate(); });
    }
    eachSystem([](EngineSystem& s) { s.onRender(); });
    endOfFrame();
    eachSystem([](EngineSystem& s) { s.onFrameEnd(); });
    gCurrent = previous ? previous : this;
}

void Engine::runFor(float seconds, float dt) {
    // A whole number of frames: summing dt would drift by rounding and run one frame too many.
    if (dt <= 0) return;
    long frames = std::lround(double(seconds) / double(dt));
    for (long i = 0; i < frames && !quitRequested_; ++i) frame(dt);
}

}  // namespace engine
