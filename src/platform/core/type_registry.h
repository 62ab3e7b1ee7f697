#pragma once
// Component types register their fields and handler methods once, by name; the scene loader sets
// fields from scene data through this table and scene events call handler methods through it.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/json_document.h"
#include "platform/core/object.h"

namespace engine {

// Values built in code and read back from fields; scene files are parsed into a JsonDocument.
using Json = nlohmann::json;
class LoadContext;

struct FieldInfo {
    std::string name;
    std::string typeName;  // for messages: "int", "float", "object reference", ...
    // Sets the field from a parsed value; returns an empty string or the reason the value was refused.
    std::function<std::string(Component&, const JsonValue&, LoadContext&)> read;
    // Reads the field back as JSON (references as paths are not read back: null).
    std::function<Json(const Component&)> get;

    std::string set(Component& c, const JsonValue& v, LoadContext& ctx) const { return read(c, v, ctx); }
    // The same from a value built in code.
    std::string set(Component& c, const Json& v, LoadContext& ctx) const;
};

// The argument of a handler call bound in scene data: none, an integer, a float, a text or a bool.
struct EventArg {
    enum class Kind { None, Int, Float, String, Bool } kind = Kind::None;
    int i = 0;
    float f = 0;
    std::string s;
    bool b = false;
};

struct MethodInfo {
    std::string name;
    EventArg::Kind arg = EventArg::Kind::None;
    std::function<void(Component&, const EventArg&)> call;
};

struct TypeInfo {
    std::string name;
    std::string baseName;  // registered base whose fields and methods are inherited; may be empty
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // null for abstract types
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // Set by the registry: a small id and the ids of the registered bases, for lookups by type.
    uint32_t id = 0;
    TypeLineage lineage;
    // The exact C++ answer to "is this component one of mine" (a dynamic_cast); lookups never use it,
    // it lets a check prove that the registered bases agree with the class tree.
    bool (*isInstance)(const Component&) = nullptr;

    const FieldInfo* field(const std::string& n) const;
    const MethodInfo* method(const std::string& n) const;
    const TypeInfo* base() const;

private:
    friend class TypeRegistry;
    const TypeInfo* base_ = nullptr;  // linked when both it and its base are registered
};

class TypeRegistry {
public:
    static TypeRegistry& instance();
    TypeInfo& add(TypeInfo info);
    const TypeInfo* find(const std::string& name) const;
    const TypeInfo* find(std::type_index t) const;
    std::vector<std::string> names() const;

private:
    void link(TypeInfo& added);
    void computeLineage(TypeInfo& t);
    std::map<std::string, std::unique_ptr<TypeInfo>> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
    uint32_t nextId_ = 1;
};

// Looks a registered type up by its C++ type; aborts with a clear message if the type was never
// registered (a programming error, found by the first test that touches the type).
const TypeInfo& typeInfoOf(std::type_index t);

}  // namespace engine

// Declares the registered type of a component class. Put inside the class body.
#define ENGINE_COMPONENT(Class)                                                      \
public:                                                                              \
    using EngineRegisteredClass = Class;                                             \
    static const ::engine::TypeInfo& staticType() {                                  \
        static const ::engine::TypeInfo& info = ::engine::typeInfoOf(typeid(Class)); \
        return info;                                                                 \
    }                                                                                \
    const ::engine::TypeInfo& typeInfo() const override { return staticType(); }     \
                                                                                     \
private:
