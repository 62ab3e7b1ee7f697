#pragma once
// A scene event (a button's click, a slider's change): calls bound in scene data to handler methods of
// components by name, plus listeners added by code.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/ref.h"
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

    void invoke() const;
    int addListener(std::function<void()> fn);
    void removeListener(int id);
    void removeAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

private:
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextId_ = 1;
};

// Checks that a bound call names a method that exists with a matching argument; empty when it does.
std::string validateBoundCall(const BoundCall& call);

}  // namespace engine
