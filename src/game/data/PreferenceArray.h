#pragma once
// Arrays over the preference store: NAME + "_count" holds the length, NAME + "_" + i the elements.
#include <string>
#include <vector>

namespace engine {
class PreferenceStore;
}

namespace game {

// The preference store of the running engine (aborts with a message when the game has none).
engine::PreferenceStore& Prefs();

class PreferenceArray {
public:
    static void SetFloat(const std::string& name, const std::vector<float>& array);
    static std::vector<float> GetFloat(const std::string& name);
    static void SetInt(const std::string& name, const std::vector<int>& array);
    static std::vector<int> GetInt(const std::string& name);
    static void SetString(const std::string& name, const std::vector<std::string>& array);
    static std::vector<std::string> GetString(const std::string& name);
};

}  // namespace game
