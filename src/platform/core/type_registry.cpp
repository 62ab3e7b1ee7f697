/*
 * Stores component types by name and by C++ type, and links each one to its base as it arrives.
 * The name map owns the records and the type map points at the same ones, so their addresses stay
 * put as more are added. Field and method lookups climb the base links. A duplicate name, a loop
 * of bases or too deep a chain aborts the process.
 */
#include "platform/core/type_registry.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

// Goes through text so that a value built in code passes the same read function as a parsed file.
std::string FieldInfo::set(Component& c, const Json& v, LoadContext& ctx) const {
    JsonDocument doc = JsonDocument::parse(v.dump());
    return read(c, doc.root(), ctx);
}

// Own fields come first, so one with the same name as a base's hides it.
const FieldInfo* TypeInfo::field(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    if (auto* b = base()) return b->field(n);
    return nullptr;
}

const MethodInfo* TypeInfo::method(const std::string& n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    if (auto* b = base()) return b->method(n);
    return nullptr;
}

const TypeInfo* TypeInfo::base() const {
    if (base_ || baseName.empty()) return base_;
    return TypeRegistry::instance().find(baseName);  // a type built outside the registry
}

TypeRegistry& TypeRegistry::instance() {
    // Built on the first call, so static initialisers in other files can register at once.
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::add(TypeInfo info) {
    auto owned = std::make_unique<TypeInfo>(std::move(info));
    TypeInfo* raw = owned.get();
    if (byName_.count(raw->name)) {
        std::fprintf(stderr, "component type registered twice: %s\n", raw->name.c_str());
        std::abort();
    }
    // Ids start at 1; 0 is left for a type not yet added.
    raw->id = nextId_++;
    byType_[raw->type] = raw;
    // Must be stored before link(), which searches byName_.
    byName_[raw->name] = std::move(owned);
    link(*raw);
    return *raw;
}

// Types register from static initialisers, in no set order across files: a type may come before its
// base, so each addition links both ways and renews the lineage of everything below it.
void TypeRegistry::link(TypeInfo& added) {
    added.base_ = added.baseName.empty() ? nullptr : find(added.baseName);
    for (auto& [n, t] : byName_)
        if (t.get() != &added && t->baseName == added.name) t->base_ = &added;
    // If A names B as base and B names A, adding the second closes the loop and this walk returns
    // to it. It comes before computeLineage(), which would stop only at the depth limit.
    for (const TypeInfo* b = added.base_; b; b = b->base_)
        if (b == &added) {
            std::fprintf(stderr, "component type %s is its own base\n", added.name.c_str());
            std::abort();
        }
    computeLineage(added);
}

void TypeRegistry::computeLineage(TypeInfo& t) {
    TypeLineage l;
    if (t.base_) {
        l = t.base_->lineage;
        if (++l.depth >= TypeLineage::kMaxDepth) {
            std::fprintf(stderr, "component type %s has more than %d registered bases\n", t.name.c_str(),
                         TypeLineage::kMaxDepth - 1);
            std::abort();
        }
    }
    // Under a base of depth 2 the type gets depth 3, and its id follows the copied ones at
    // chain[3].
    l.chain[l.depth] = t.id;
    t.lineage = l;
    for (auto& [n, d] : byName_)
        if (d->base_ == &t) computeLineage(*d);
}

const TypeInfo* TypeRegistry::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [n, _] : byName_) out.push_back(n);
    return out;
}

const TypeInfo& typeInfoOf(std::type_index t) {
    if (auto* info = TypeRegistry::instance().find(t)) return *info;
    std::fprintf(stderr, "component type %s was never registered\n", t.name());
    std::abort();
}

}  // namespace engine
