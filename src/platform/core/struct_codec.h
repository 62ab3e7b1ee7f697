#pragma once
// Plain records inside a component's field: a JSON object whose keys are the record's members. Lists
// of records nest (a controller holds states, a state holds transitions, a transition holds conditions)
// through the array codec. A record describes its members once, in a static function:
//
//   struct Waypoint {
//       static constexpr const char* kTypeName = "waypoint";
//       std::string name;
//       float wait = 1;
//       std::optional<Vec3> at;  // absent or null: none
//       static void describe(StructFields<Waypoint>& f) {
//           f.field("name", &Waypoint::name, kRequired).field("wait", &Waypoint::wait).field("at",
//           &Waypoint::at); f.check([](const Waypoint& w) -> std::string { return w.wait < 0 ? "wait is
//           negative" : ""; });
//       }
//   };
//
// An absent key keeps the member's value (a prefab override may change one key). An unknown key, a
// missing required key or a failed check refuses the value with a message that names the key, so the
// loader's message reads "..., field 'Animator.controller': states: element 1: name: expected a string".
// Members are read in place, not into a copy: a reference member hands the loader a slot that must
// stay where it is until the references of the file are resolved.
#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/register.h"

namespace engine {

inline constexpr bool kRequired = true;

template <class S>
class StructFields {
public:
    template <class M>
    StructFields& field(const char* name, M S::*member, bool required = false) {
        entries_.push_back(Entry{name, required,
                                 [member](S& s, const JsonValue& j, LoadContext& ctx) {
                                     return FieldCodec<M>::read(s.*member, j, ctx);
                                 },
                                 [member](const S& s) { return FieldCodec<M>::write(s.*member); }});
        return *this;
    }
    // A rule over the whole record, run once its keys are read; returns an empty string or the reason.
    StructFields& check(std::function<std::string(const S&)> fn) {
        checks_.push_back(std::move(fn));
        return *this;
    }

    std::string read(S& v, const JsonValue& j, LoadContext& ctx) const {
        if (!j.isObject()) return std::string("expected an object (") + S::kTypeName + ")";
        for (JsonValue item : j)
            if (!find(item.key()))
                return "unknown key '" + std::string(item.key()) + "' of a " + S::kTypeName +
                       " (known: " + known() + ")";
        for (auto& e : entries_) {
            JsonValue item = j.find(e.name);
            if (!item.exists()) {
                if (e.required) return std::string("missing key '") + e.name + "' of a " + S::kTypeName;
                continue;
            }
            if (auto err = e.read(v, item, ctx); !err.empty()) return std::string(e.name) + ": " + err;
        }
        for (auto& c : checks_)
            if (auto err = c(v); !err.empty()) return err;
        return "";
    }

    Json write(const S& v) const {
        Json out = Json::object();
        for (auto& e : entries_) out[e.name] = e.write(v);
        return out;
    }

    // The table of S, built on first use.
    static const StructFields& of() {
        static const StructFields table = [] {
            StructFields f;
            S::describe(f);
            return f;
        }();
        return table;
    }

private:
    struct Entry {
        const char* name;
        bool required;
        std::function<std::string(S&, const JsonValue&, LoadContext&)> read;
        std::function<Json(const S&)> write;
    };
    const Entry* find(std::string_view key) const {
        for (auto& e : entries_)
            if (key == e.name) return &e;
        return nullptr;
    }
    std::string known() const {
        std::string out;
        for (auto& e : entries_) out += (out.empty() ? "" : ", ") + std::string(e.name);
        return out;
    }
    std::vector<Entry> entries_;
    std::vector<std::function<std::string(const S&)>> checks_;
};

template <class T>
concept DescribedStruct = requires(StructFields<T>& f) {
    { T::kTypeName } -> std::convertible_to<const char*>;
    T::describe(f);
};

template <DescribedStruct T>
struct FieldCodec<T> {
    static constexpr const char* name = T::kTypeName;
    static std::string read(T& v, const JsonValue& j, LoadContext& ctx) {
        return StructFields<T>::of().read(v, j, ctx);
    }
    static Json write(const T& v) { return StructFields<T>::of().write(v); }
};

// A value that may be absent: null (or a missing key of a record) is none.
template <class T>
struct FieldCodec<std::optional<T>> {
    static constexpr const char* name = FieldCodec<T>::name;
    static std::string read(std::optional<T>& v, const JsonValue& j, LoadContext& ctx) {
        if (j.isNull()) {
            v.reset();
            return "";
        }
        v.emplace();
        return FieldCodec<T>::read(*v, j, ctx);
    }
    static Json write(const std::optional<T>& v) { return v ? FieldCodec<T>::write(*v) : Json(nullptr); }
};

}  // namespace engine
