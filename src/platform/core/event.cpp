/*
 * Resolves an event's bound calls by name and fires them, then its code listeners. Validation and
 * invoke share one component lookup, but where validation turns a failed lookup into a message,
 * invoke skips that call silently and goes on. Listeners added by id sit both in the signal that
 * emits them and in a list used for removal.
 */
#include "platform/core/event.h"

#include "platform/core/log.h"

namespace engine {

namespace {
// The first component of the named registered type or one derived from it, as getComponent finds it.
Component* findTarget(GameObject& obj, const std::string& typeName) {
    const TypeInfo* wanted = TypeRegistry::instance().find(typeName);
    if (!wanted) return nullptr;
    // Passing over a component pending destruction lets a later match answer instead.
    for (auto& c : obj.components())
        if (!c->isDestroyPending() && c->lineage().isA(wanted->lineage)) return c.get();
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
        if (!obj || obj->isDestroyPending()) continue;
        // Neither method name nor argument kind is compared here; validateBoundCall accepts only
        // SetActive with a bool.
        if (call.component == "GameObject") {
            obj->setActive(call.arg.b);
            continue;
        }
        Component* c = findTarget(*obj, call.component);
        if (!c) continue;
        if (const MethodInfo* m = c->typeInfo().method(call.method)) m->call(*c, call.arg);
    }
    listeners_.emit();
}

int Event::addListener(std::function<void()> fn) {
    // The first listener is stored under 1 and gets 1 back, leaving nextId_ at 2.
    byId_.emplace_back(nextId_, listeners_.connect(std::move(fn)).release());
    return nextId_++;
}

void Event::removeListener(int id) {
    // An unknown id matches no entry, so nothing changes.
    std::erase_if(byId_, [id](auto& p) {
        if (p.first != id) return false;
        p.second.disconnect();
        return true;
    });
}

// Listeners added with an owner go too, as they share the signal. nextId_ is not reset, so an old
// id cannot match a later listener.
void Event::removeAllListeners() {
    listeners_.disconnectAll();
    byId_.clear();
}

}  // namespace engine
