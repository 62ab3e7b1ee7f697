/*
 * Stores typed arrays as a count and one key per element, and reads string arrays through a parsed
 * copy held by the store. Float and int arrays are read key by key, while string reads, lookups
 * and counts share parsedStrings and its hash index. The caller's bound is applied to the parsed
 * copy afterwards, so one copy serves different bounds. Every access goes through Prefs(), which
 * needs a running engine with a preference store.
 */
#include "game/data/PreferenceArray.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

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
std::string countKey(std::string_view name) { return std::string(name) + "_count"; }
std::string elementKey(std::string_view name, size_t i) {
    return std::string(name) + "_" + std::to_string(i);
}

// Zero and negative counts are caught before the cast, which would turn -3 into a huge number. A
// stored 5000 with a maxCount of 10 gives 10.
size_t storedCount(const engine::PreferenceStore& s, std::string_view name, size_t maxCount) {
    int n = s.getInt(countKey(name));
    if (n <= 0) return 0;
    return std::min({size_t(n), maxCount, PreferenceArray::kMaxCount});
}

template <class T, class Put>
void setArray(const std::string& name, const std::vector<T>& array, Put put) {
    auto& s = Prefs();
    engine::PreferenceStore::Transaction tx(s);
    // Shrinking an array from three elements to one leaves the keys _1 and _2 in the store; the
    // new count keeps reads from reaching them.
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

// Short strings hashed eight bytes at a time, all inline: the lists' lookups must cost no more than a
// lookup in a standard hash set, which pays a library call for the hash and a division for the bucket.
uint64_t hashText(std::string_view s) {
    // The length is part of the seed because the tail is padded with zeros: "a" and "a" followed
    // by a zero byte give the same last word and would otherwise hash alike.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        // Copied with memcpy because the text may start at an address not aligned for a uint64_t.
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t w = 0;
    // Packs the remaining zero to seven bytes: of 11 bytes, the last three land in bits 0 to 23.
    // The cast to uint8_t stops bytes from 0x80 up from being sign-extended over the others.
    for (size_t j = 0; i + j < s.size(); ++j) w |= uint64_t(uint8_t(s[i + j])) << (8 * j);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

// A string array as the store last held it (up to kMaxCount elements), with an open-addressing index
// from each value to its first position.
struct ParsedStrings {
    struct Slot {
        uint64_t hash = 0;
        size_t index = SIZE_MAX;  // SIZE_MAX: empty slot
    };
    std::vector<std::string> items;
    std::vector<Slot> slots;  // a power of two, at most half full
    uint64_t mask = 0;

    void index() {
        // Five items need at least 10 slots and get 16; an empty array still gets 8. The empty
        // slots left over are what ends the probing loops, and a power of two lets the mask
        // replace a division.
        size_t capacity = 8;
        while (capacity < items.size() * 2) capacity *= 2;
        slots.assign(capacity, Slot{});
        mask = capacity - 1;
        for (size_t i = 0; i < items.size(); ++i) {
            const uint64_t h = hashText(items[i]);
            if (find(items[i], h) != SIZE_MAX) continue;  // the first position of a value counts
            size_t at = h & mask;
            while (slots[at].index != SIZE_MAX) at = (at + 1) & mask;
            slots[at] = Slot{h, i};
        }
    }
    // Walks from the hash's home slot until the value or an empty slot turns up, so index() must
    // have set up the slots first. Comparing hashes first spares most text comparisons.
    size_t find(std::string_view value, uint64_t h) const {
        for (size_t at = h & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots[at];
            if (slot.index == SIZE_MAX) return SIZE_MAX;
            if (slot.hash == h && engine::PreferenceStore::sameText(items[slot.index], value))
                return slot.index;
        }
    }
};

// Parses up to kMaxCount whatever the caller's bound, because the copy is shared. The reference is
// into the store's copy, so finish with it before writing to the array.
const ParsedStrings& parsedStrings(std::string_view name) {
    const engine::PreferenceStore& s = Prefs();
    return s.arrayView<ParsedStrings>(name, [&] {
        ParsedStrings p;
        const size_t n = storedCount(s, name, PreferenceArray::kMaxCount);
        p.items.reserve(n);
        for (size_t i = 0; i < n; ++i) p.items.push_back(s.getString(elementKey(name, i)));
        p.index();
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
    // Returns a copy, which callers such as Database's append can extend and write back.
    return std::vector<std::string>(items.begin(), items.begin() + std::min(items.size(), maxCount));
}

bool PreferenceArray::ContainsString(std::string_view name, std::string_view value, size_t maxCount) {
    const ParsedStrings& p = parsedStrings(name);
    const size_t at = p.find(value, hashText(value));
    // The index holds a value's first position, so if that lies outside the bound, any repeat does
    // too. A value at 4 and 12 is found with a bound of 10, but not with a bound of 4.
    return at != SIZE_MAX && at < maxCount;
}

size_t PreferenceArray::CountString(std::string_view name, size_t maxCount) {
    return std::min(parsedStrings(name).items.size(), maxCount);
}

}  // namespace game
