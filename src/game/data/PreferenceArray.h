#pragma once
// Arrays over the preference store: NAME + "_count" holds the length, NAME + "_" + i the elements.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class PreferenceStore;
}

namespace game {

// The preference store of the running engine (aborts with a message when the game has none).
engine::PreferenceStore& Prefs();

class PreferenceArray {
public:
    // A read goes by the stored count but never past maxCount elements (nor past kMaxCount), so a damaged
    // or hostile count cannot make a read allocate without end; the elements beyond are ignored. Lists
    // with a catalogue pass the catalogue's size.
    static constexpr size_t kMaxCount = 1024;

    // Each writes the count and every element in one transaction of the store: all of them or none.
    static void SetFloat(const std::string& name, const std::vector<float>& array);
    static std::vector<float> GetFloat(const std::string& name, size_t maxCount = kMaxCount);
    static void SetInt(const std::string& name, const std::vector<int>& array);
    static std::vector<int> GetInt(const std::string& name, size_t maxCount = kMaxCount);
    static void SetString(const std::string& name, const std::vector<std::string>& array);
    static std::vector<std::string> GetString(const std::string& name, size_t maxCount = kMaxCount);

    // Whether one of the first maxCount elements equals value. Costs about one hash lookup: the store keeps
    // the array's parsed form until one of its keys is written.
    static bool ContainsString(std::string_view name, std::string_view value, size_t maxCount = kMaxCount);
    // The number of elements a read with this bound gives.
    static size_t CountString(std::string_view name, size_t maxCount = kMaxCount);
};

}  // namespace game
