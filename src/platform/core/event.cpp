#include "platform/core/event.h"

#include "platform/core/log.h"

namespace engine {

namespace {
Component* findTarget(GameObject& obj, const std::string& typeName) {
    for (auto& c : obj.components()) {
        for (const TypeInfo* t = &c->typeInfo(); t; t = t->base())
            if (t->name == typeName) return c.get();
    }
    return nullptr;
}
}  // namespace

std::string validateBoundCall(const BoundCall& call) {
    GameObject* obj = call.target.get();
    if (!obj) return "the call's target object does not exist";
    if (call.component == "GameObject") {
        if (call.method != "SetActive") return "GameObject has no handler " + call.method;
        if (call.arg.kind != EventArg::Kind::Bool) return "SetActive takes a bool";
        return "";
    }
    Component* c = findTarget(*obj, call.component);
    if (!c) return "object " + obj->path() + " has no component " + call.component;
    const MethodInfo* m = c->typeInfo().method(call.method);
    if (!m) return call.component + " has no handler " + call.method;
    if (m->arg != call.arg.kind) return "handler " + call.method + " takes a different argument";
    return "";
}

void Event::invoke() const {
    for (const BoundCall& call : calls) {
        GameObject* obj = call.target.get();
        if (!obj) continue;
        if (call.component == "GameObject") {
            obj->setActive(call.arg.b);
            continue;
        }
        Component* c = findTarget(*obj, call.component);
        if (!c) continue;
        if (const MethodInfo* m = c->typeInfo().method(call.method)) m->call(*c, call.arg);
    }
    // Copy: a listener may add or remove listeners.
    auto snapshot = listeners_;
    for (auto& [id, fn] : snapshot) fn();
}

int Event::addListener(std::function<void()> fn) {
    listeners_.emplace_back(nextId_, std::move(fn));
    return nextId_++;
}

void Event::removeListener(int id) {
    std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

}  // namespace engine
