#pragma once
// A scene event (a button's click, a slider's change): calls bound in scene data to handler methods of
// components by name, plus listeners added by code. The listeners are a Signal<>, so one added with an
// owner ends with it. Bound calls name their target by object path and type name in the scene file and
// are resolved at each invoke; a target destroyed, or destroyed this frame, is skipped like a signal's
// handler whose owner is.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/signal.h"
#include "platform/core/type_registry.h"

namespace engine {

struct BoundCall {
    Ref<GameObject> target;
    std::string component;  // registered type name, or "GameObject" for the object's own SetActive
    std::string method;
    EventArg arg;
};

class Event {
public:
    std::vector<BoundCall> calls;

    // The bound calls in order, then the listeners in the order they were added.
    void invoke() const;
    // A listener that ends when its owner is destroyed.
    Connection addListener(Component& owner, std::function<void()> fn) {
        return listeners_.connect(owner, std::move(fn));
    }
    // A listener that stays until removed; returns an id for removeListener.
    int addListener(std::function<void()> fn);
    void removeListener(int id);
    void removeAllListeners();
    size_t listenerCount() const { return listeners_.connectionCount(); }

private:
    Signal<> listeners_;
    std::vector<std::pair<int, Connection>> byId_;
    int nextId_ = 1;
};

// Checks that a bound call names a method that exists with a matching argument; empty when it does.
std::string validateBoundCall(const BoundCall& call);

}  // namespace engine
