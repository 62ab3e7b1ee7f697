#pragma once
// Base class of the game's behaviours: a component with convenient access to the engine's time,
// scheduled calls and tasks. Scheduled calls and tasks belong to the behaviour and die with it.
#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/task.h"
#include "platform/core/type_registry.h"  // ENGINE_COMPONENT, which every behaviour's class body uses

namespace engine {

class Behaviour : public Component {
public:
    // Calls fn after delay seconds of game time, under the given name (for cancelInvoke / isInvoking).
    void invoke(const std::string& name, float delay, std::function<void()> fn) {
        engine().invoke(*this, name, delay, std::move(fn));
    }
    void invokeRepeating(const std::string& name, float delay, float rate, std::function<void()> fn) {
        engine().invokeRepeating(*this, name, delay, rate, std::move(fn));
    }
    void cancelInvoke(const std::string& name = "") { engine().cancelInvoke(*this, name); }
    bool isInvoking(const std::string& name = "") const { return engine().isInvoking(*this, name); }
    // Starts a task; it runs until its first co_await now, and is resumed once per frame after that.
    void startTask(Task t) { engine().startTask(*this, std::move(t)); }
    void stopAllTasks() { engine().stopTasks(*this); }

    Time& time() const { return engine().time(); }
};

}  // namespace engine
