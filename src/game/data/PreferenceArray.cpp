#include "game/data/PreferenceArray.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/prefs/preference_store.h"

namespace game {

engine::PreferenceStore& Prefs() {
    engine::PreferenceStore* p = engine::Engine::hasCurrent() ? engine::Engine::current().prefs() : nullptr;
    if (!p) {
        std::fprintf(stderr, "the player database needs a preference store, and the engine has none\n");
        std::abort();
    }
    return *p;
}

namespace {
std::string countKey(const std::string& name) { return name + "_count"; }
std::string elementKey(const std::string& name, size_t i) { return name + "_" + std::to_string(i); }

size_t storedCount(const engine::PreferenceStore& s, const std::string& name, size_t maxCount) {
    int n = s.getInt(countKey(name));
    if (n <= 0) return 0;
    return std::min({size_t(n), maxCount, PreferenceArray::kMaxCount});
}

template <class T, class Put>
void setArray(const std::string& name, const std::vector<T>& array, Put put) {
    auto& s = Prefs();
    engine::PreferenceStore::Transaction tx(s);
    s.setInt(countKey(name), int(array.size()));
    for (size_t i = 0; i < array.size(); ++i) put(s, elementKey(name, i), array[i]);
    tx.commit();
}

template <class T, class Get>
std::vector<T> getArray(const std::string& name, size_t maxCount, Get get) {
    auto& s = Prefs();
    const size_t n = storedCount(s, name, maxCount);
    std::vector<T> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(get(s, elementKey(name, i)));
    return out;
}

// A string array as the store last held it, read up to kMaxCount elements, with the first position of
// each value.
struct ParsedStrings {
    std::vector<std::string> items;
    std::unordered_map<std::string, size_t> first;
};

// The prefix that covers every key of the array: NAME + "_".
struct ArrayPrefix {
    char small[64];
    std::string large;
    std::string_view view;
    explicit ArrayPrefix(const std::string& name) {
        if (name.size() < sizeof small) {
            std::memcpy(small, name.data(), name.size());
            small[name.size()] = '_';
            view = std::string_view(small, name.size() + 1);
        } else {
            large = name + "_";
            view = large;
        }
    }
};

const ParsedStrings& parsedStrings(const std::string& name) {
    const engine::PreferenceStore& s = Prefs();
    return s.derived<ParsedStrings>(ArrayPrefix(name).view, [&] {
        ParsedStrings p;
        const size_t n = storedCount(s, name, PreferenceArray::kMaxCount);
        p.items.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            p.items.push_back(s.getString(elementKey(name, i)));
            p.first.emplace(p.items.back(), i);
        }
        return p;
    });
}
}  // namespace

void PreferenceArray::SetFloat(const std::string& name, const std::vector<float>& array) {
    setArray(name, array,
             [](engine::PreferenceStore& s, const std::string& k, float v) { s.setFloat(k, v); });
}
std::vector<float> PreferenceArray::GetFloat(const std::string& name, size_t maxCount) {
    return getArray<float>(name, maxCount,
                           [](engine::PreferenceStore& s, const std::string& k) { return s.getFloat(k); });
}
void PreferenceArray::SetInt(const std::string& name, const std::vector<int>& array) {
    setArray(name, array, [](engine::PreferenceStore& s, const std::string& k, int v) { s.setInt(k, v); });
}
std::vector<int> PreferenceArray::GetInt(const std::string& name, size_t maxCount) {
    return getArray<int>(name, maxCount,
                         [](engine::PreferenceStore& s, const std::string& k) { return s.getInt(k); });
}
void PreferenceArray::SetString(const std::string& name, const std::vector<std::string>& array) {
    setArray(name, array, [](engine::PreferenceStore& s, const std::string& k, const std::string& v) {
        s.setString(k, v);
    });
}
std::vector<std::string> PreferenceArray::GetString(const std::string& name, size_t maxCount) {
    const auto& items = parsedStrings(name).items;
    return std::vector<std::string>(items.begin(), items.begin() + std::min(items.size(), maxCount));
}

bool PreferenceArray::ContainsString(const std::string& name, const std::string& value, size_t maxCount) {
    const ParsedStrings& p = parsedStrings(name);
    auto it = p.first.find(value);
    return it != p.first.end() && it->second < maxCount;
}

size_t PreferenceArray::CountString(const std::string& name, size_t maxCount) {
    return std::min(parsedStrings(name).items.size(), maxCount);
}

}  // namespace game
