#include "platform/core/type_registry.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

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
    return baseName.empty() ? nullptr : TypeRegistry::instance().find(baseName);
}

TypeRegistry& TypeRegistry::instance() {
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
    byType_[raw->type] = raw;
    byName_[raw->name] = std::move(owned);
    return *raw;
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
