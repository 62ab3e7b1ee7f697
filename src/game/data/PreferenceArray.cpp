#include "game/data/PreferenceArray.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/prefs/preference_store.h"

namespace game {

engine::PreferenceStore& Prefs() {
    engine::PreferenceStore* p = engine::Engine::hasCurrent()
                                     ? engine::Engine::current().findService<engine::PreferenceStore>()
                                     : nullptr;
    if (!p) {
        std::fprintf(stderr, "the player database needs a preference store, and the engine has none\n");
        std::abort();
    }
    return *p;
}

namespace {
std::string countKey(const std::string& name) { return name + "_count"; }
std::string elementKey(const std::string& name, size_t i) { return name + "_" + std::to_string(i); }

template <class T, class Put>
void setArray(const std::string& name, const std::vector<T>& array, Put put) {
    auto& s = Prefs();
    s.setInt(countKey(name), int(array.size()));
    for (size_t i = 0; i < array.size(); ++i) put(s, elementKey(name, i), array[i]);
}

template <class T, class Get>
std::vector<T> getArray(const std::string& name, Get get) {
    auto& s = Prefs();
    int n = s.getInt(countKey(name));
    std::vector<T> out;
    if (n <= 0) return out;
    out.reserve(size_t(n));
    for (size_t i = 0; i < size_t(n); ++i) out.push_back(get(s, elementKey(name, i)));
    return out;
}
}  // namespace

void PreferenceArray::SetFloat(const std::string& name, const std::vector<float>& array) {
    setArray(name, array,
             [](engine::PreferenceStore& s, const std::string& k, float v) { s.setFloat(k, v); });
}
std::vector<float> PreferenceArray::GetFloat(const std::string& name) {
    return getArray<float>(name,
                           [](engine::PreferenceStore& s, const std::string& k) { return s.getFloat(k); });
}
void PreferenceArray::SetInt(const std::string& name, const std::vector<int>& array) {
    setArray(name, array, [](engine::PreferenceStore& s, const std::string& k, int v) { s.setInt(k, v); });
}
std::vector<int> PreferenceArray::GetInt(const std::string& name) {
    return getArray<int>(name, [](engine::PreferenceStore& s, const std::string& k) { return s.getInt(k); });
}
void PreferenceArray::SetString(const std::string& name, const std::vector<std::string>& array) {
    setArray(name, array, [](engine::PreferenceStore& s, const std::string& k, const std::string& v) {
        s.setString(k, v);
    });
}
std::vector<std::string> PreferenceArray::GetString(const std::string& name) {
    return getArray<std::string>(
        name, [](engine::PreferenceStore& s, const std::string& k) { return s.getString(k); });
}

}  // namespace game
