/*
 * Turns C++ component classes into entries of the type registry, so that JSON data can create
 * them, fill their fields and call their methods by name. ENGINE_REGISTER defines a static
 * Registration, whose constructor adds a TypeInfo and passes the stored entry to the reflect
 * function through a TypeBuilder. The builder wraps member pointers in closures, and the
 * FieldCodec chosen by the member's type reads and writes the value. A read returns an empty
 * string or the reason for refusal. References are resolved later through LoadContext::defer, so
 * field storage must stay in place until the deferred functions have run.
 */
#pragma once
// Registration of component types: the field table (name -> member, with a JSON codec per field type)
// and the handler methods. Included by the .cpp file that registers a type:
//
//   ENGINE_REGISTER(LoadScene, "LoadScene", "") {
//       t.field("ProgressText", &LoadScene::ProgressText);
//       t.method("ContinueLoadScene", &LoadScene::ContinueLoadScene);
//   }
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/type_registry.h"

namespace engine {

// What a field codec needs from the loader: object lookup by path within the file being loaded, and
// resolution deferred until every object of the file exists.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Gives null when no object has that path; the reference codecs turn this into a "dangling
    // reference" message.
    virtual GameObject* findObject(const std::string& path) = 0;
    // fn returns an empty string or the reason the reference cannot be resolved.
    virtual void defer(std::function<std::string()> fn) = 0;
};

// Declared without a body, so a field of a type that has no specialization fails to compile
// instead of being skipped at load time.
template <class T>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static constexpr const char* name = "bool";
    static std::string read(bool& v, const JsonValue& j, LoadContext&) {
        if (!j.isBool()) return "expected a bool";
        v = j.asBool();
        return "";
    }
    static Json write(const bool& v) { return v; }
};

namespace detail {
// JSON integers are 64 bits; one that does not fit an int is refused rather than wrapped.
inline std::string readInt(int& v, const JsonValue& j) {
    if (!j.isInteger()) return "expected an integer";
    // The kind is tested before asInt64 is called, and v is written after the range check. For
    // example, 3000000000 is above INT_MAX (2147483647), so it is refused and v keeps its old
    // value.
    bool fits = j.kind() == JsonKind::Int && j.asInt64() >= INT_MIN && j.asInt64() <= INT_MAX;
    if (!fits)
        return "expected an integer from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX);
    v = static_cast<int>(j.asInt64());
    return "";
}
}  // namespace detail

template <>
struct FieldCodec<int> {
    static constexpr const char* name = "int";
    static std::string read(int& v, const JsonValue& j, LoadContext&) { return detail::readInt(v, j); }
    static Json write(const int& v) { return v; }
};

template <>
struct FieldCodec<float> {
    static constexpr const char* name = "float";
    static std::string read(float& v, const JsonValue& j, LoadContext&) {
        if (!j.isNumber()) return "expected a number";
        v = j.asFloat();
        return "";
    }
    static Json write(const float& v) { return v; }
};

template <>
struct FieldCodec<std::string> {
    static constexpr const char* name = "string";
    static std::string read(std::string& v, const JsonValue& j, LoadContext&) {
        if (!j.isString()) return "expected a string";
        v = j.asString();
        return "";
    }
    static Json write(const std::string& v) { return v; }
};

namespace detail {
// The caller's array needs room for maxN floats. Elements before a bad one are already written
// when the error returns, so callers read into a local array and copy it on success. Entries past
// the JSON array's size keep what the caller put there.
inline std::string readFloats(float* out, size_t minN, size_t maxN, const JsonValue& j) {
    if (!j.isArray() || j.size() < minN || j.size() > maxN)
        return "expected an array of " + std::to_string(minN) +
               (minN == maxN ? "" : " to " + std::to_string(maxN)) + " numbers";
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].isNumber()) return "expected an array of numbers";
        out[i] = j[i].asFloat();
    }
    return "";
}
}  // namespace detail

template <>
struct FieldCodec<Vec2> {
    static constexpr const char* name = "vector2";
    static std::string read(Vec2& v, const JsonValue& j, LoadContext&) {
        float f[2];
        auto e = detail::readFloats(f, 2, 2, j);
        if (e.empty()) v = {f[0], f[1]};
        return e;
    }
    static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
};

template <>
struct FieldCodec<Vec3> {
    static constexpr const char* name = "vector3";
    static std::string read(Vec3& v, const JsonValue& j, LoadContext&) {
        float f[3];
        auto e = detail::readFloats(f, 3, 3, j);
        if (e.empty()) v = {f[0], f[1], f[2]};
        return e;
    }
    static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};

template <>
struct FieldCodec<Color> {
    static constexpr const char* name = "colour";
    static std::string read(Color& v, const JsonValue& j, LoadContext&) {
        // Alpha starts at 1 because three numbers are enough: [0.5, 0, 0] gives an opaque colour,
        // while a fourth number replaces the 1.
        float f[4] = {1, 1, 1, 1};
        auto e = detail::readFloats(f, 3, 4, j);
        if (e.empty()) v = {f[0], f[1], f[2], f[3]};
        return e;
    }
    static Json write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};

// References are paths of object names within the file; the component reference takes the first
// component of the wanted type on the object at that path.
template <class T>
struct FieldCodec<Ref<T>> {
    static constexpr const char* name =
        std::is_same_v<T, GameObject> ? "object reference" : "component reference";
    static std::string read(Ref<T>& v, const JsonValue& j, LoadContext& ctx) {
        // Null needs no lookup, so the reference is cleared at once and nothing is deferred.
        if (j.isNull()) {
            v = nullptr;
            return "";
        }
        if (!j.isString()) return "expected a path (string) or null";
        std::string path(j.asString());
        // The closure keeps the address of the field itself and a reference to the context. Both
        // must still be there when it runs, which is after the whole file has been read; the path
        // is copied for the same reason.
        Ref<T>* slot = &v;
        ctx.defer([slot, path, &ctx]() -> std::string {
            GameObject* obj = ctx.findObject(path);
            if (!obj) return "dangling reference: no object at path '" + path + "'";
            if constexpr (std::is_same_v<T, GameObject>) {
                *slot = obj;
            } else {
                T* c = obj->getComponent<T>();
                if (!c) return "dangling reference: object '" + path + "' has no " + T::staticType().name;
                *slot = c;
            }
            return "";
        });
        return "";
    }
    // A component is written as the path of its object, without its type or position. Reading that
    // path back gives the first component of the type on the object. An absent or destroyed target
    // is written as null.
    static Json write(const Ref<T>& v) {
        auto* p = v.get();
        if (!p) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>)
            return p->path();
        else
            return p->gameObject().path();
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static constexpr const char* name = "array";
    static std::string read(std::vector<T>& v, const JsonValue& j, LoadContext& ctx) {
        if (!j.isArray()) return "expected an array";
        // Size first: deferred reference slots must not move after they are handed out.
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            // Nested errors gain a prefix at each level, such as "element 2: expected a number". A
            // failure leaves the earlier elements already read, and the previous contents are
            // gone.
            auto e = FieldCodec<T>::read(v[i], j[i], ctx);
            if (!e.empty()) return "element " + std::to_string(i) + ": " + e;
        }
        return "";
    }
    static Json write(const std::vector<T>& v) {
        Json a = Json::array();
        for (auto& x : v) a.push_back(FieldCodec<T>::write(x));
        return a;
    }
};

// Scene events: [{"target": path, "component": type, "method": name, "arg": value}, ...]
template <>
struct FieldCodec<Event> {
    static constexpr const char* name = "event";
    static std::string read(Event& v, const JsonValue& j, LoadContext& ctx);
    static Json write(const Event&) { return Json::array(); }
};

template <class T>
concept EnumField = std::is_enum_v<T>;

// The constraint makes this specialization win over the undefined primary template for
// enumerations. The value travels as an int, and the int range is what gets checked here, not
// whether an enumerator has that value.
template <EnumField T>
struct FieldCodec<T> {
    static constexpr const char* name = "enumeration (int)";
    static std::string read(T& v, const JsonValue& j, LoadContext&) {
        int n = 0;
        if (auto e = detail::readInt(n, j); !e.empty()) return e;
        v = static_cast<T>(n);
        return "";
    }
    static Json write(const T& v) { return static_cast<int>(v); }
};

// Appends fields and methods to a TypeInfo it does not own. The calls return the builder, so they
// can be chained.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // C is deduced apart from T because a pointer to an inherited member has the base class in its
    // type; the assertion keeps unrelated classes out.
    template <class M, class C>
    TypeBuilder& field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        info_.fields.push_back(FieldInfo{
            name, FieldCodec<M>::name,
            [member](Component& c, const JsonValue& j, LoadContext& ctx) {
                // The cast to T is unchecked, so the closure must be given a component that really
                // is a T. The loader gets the field from the same TypeInfo that it matched or used
                // to create the component.
                return FieldCodec<M>::read(static_cast<T&>(c).*member, j, ctx);
            },
            [member](const Component& c) { return FieldCodec<M>::write(static_cast<const T&>(c).*member); }});
        return *this;
    }

    // A field whose value goes through the component's own setter (clamping, side effects).
    template <class V>
    TypeBuilder& property(const char* name, V (T::*getter)() const, void (T::*setter)(V)) {
        // Getter and setter must agree on V, and V must be a plain value type that has a codec.
        info_.fields.push_back(FieldInfo{name, FieldCodec<V>::name,
                                         [setter](Component& c, const JsonValue& j, LoadContext& ctx) {
                                             // The value is read into a temporary, so the setter
                                             // and its side effects run only for a value that was
                                             // accepted. V must not be a type whose codec defers
                                             // work, because the temporary is gone by the time the
                                             // deferred function runs.
                                             V v{};
                                             auto e = FieldCodec<V>::read(v, j, ctx);
                                             if (e.empty()) (static_cast<T&>(c).*setter)(v);
                                             return e;
                                         },
                                         [getter](const Component& c) {
                                             return FieldCodec<V>::write(
                                                 (static_cast<const T&>(c).*getter)());
                                         }});
        return *this;
    }

    // The overloads of method() are told apart by the handler's signature. Each records the
    // argument kind it expects and wraps the call so that the matching member of EventArg is
    // passed; this one ignores the argument.
    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)()) {
        return add(name, EventArg::Kind::None,
                   [fn](Component& c, const EventArg&) { (static_cast<T&>(c).*fn)(); });
    }
    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)(int)) {
        return add(name, EventArg::Kind::Int,
                   [fn](Component& c, const EventArg& a) { (static_cast<T&>(c).*fn)(a.i); });
    }
    // Reads a.f, which the scene loader also fills for an integer literal, so a handler taking a
    // float can be bound with 3 as well as 3.5.
    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)(float)) {
        return add(name, EventArg::Kind::Float,
                   [fn](Component& c, const EventArg& a) { (static_cast<T&>(c).*fn)(a.f); });
    }
    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)(bool)) {
        return add(name, EventArg::Kind::Bool,
                   [fn](Component& c, const EventArg& a) { (static_cast<T&>(c).*fn)(a.b); });
    }
    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)(std::string)) {
        return add(name, EventArg::Kind::String,
                   [fn](Component& c, const EventArg& a) { (static_cast<T&>(c).*fn)(a.s); });
    }
    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)(const std::string&)) {
        return add(name, EventArg::Kind::String,
                   [fn](Component& c, const EventArg& a) { (static_cast<T&>(c).*fn)(a.s); });
    }

private:
    TypeBuilder& add(const char* name, EventArg::Kind k,
                     std::function<void(Component&, const EventArg&)> fn) {
        info_.methods.push_back(MethodInfo{name, k, std::move(fn)});
        return *this;
    }
    TypeInfo& info_;
};

// Does its work in the constructor; the object itself holds nothing and exists to have that
// constructor run during static initialisation.
template <class T>
struct Registration {
    Registration(const char* name, const char* baseName, void (*reflect)(TypeBuilder<T>&)) {
        TypeInfo info;
        info.name = name;
        info.baseName = baseName;
        info.type = typeid(T);
        // A dynamic_cast accepts classes derived from T too, unlike a comparison of exact types.
        info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        // Abstract types and those without a default constructor are still registered, for
        // instance to serve as a base, but their create stays empty and the loader refuses to make
        // one.
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.create = [] { return std::unique_ptr<Component>(new T()); };
        // The fields must go into the entry the registry returns, because the local info has been
        // moved from.
        TypeInfo& added = TypeRegistry::instance().add(std::move(info));
        TypeBuilder<T> b(added);
        if (reflect) reflect(b);
    }
};

}  // namespace engine

#define ENGINE_REGISTER_CONCAT2(a, b) a##b
#define ENGINE_REGISTER_CONCAT(a, b) ENGINE_REGISTER_CONCAT2(a, b)
// Registers Class under Name, inheriting the fields of the registered type BaseName ("" for none).
// The braces that follow are the body of the field table, with the builder named t.
#define ENGINE_REGISTER(Class, Name, BaseName)                                                \
    static void ENGINE_REGISTER_CONCAT(reflect_, __LINE__)(::engine::TypeBuilder<Class> & t); \
    static ::engine::Registration<Class> ENGINE_REGISTER_CONCAT(registration_, __LINE__)(     \
        Name, BaseName, &ENGINE_REGISTER_CONCAT(reflect_, __LINE__));                         \
    static void ENGINE_REGISTER_CONCAT(reflect_, __LINE__)([[maybe_unused]] ::engine::TypeBuilder<Class> & t)
