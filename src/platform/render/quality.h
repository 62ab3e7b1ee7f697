#pragma once
// The graphics quality level, 0 (Very Low) to 5 (Ultra), shared by the whole process. The renderer
// listens and chooses what each level costs.
#include <functional>

namespace engine {

class QualitySettings {
public:
    static constexpr int kDefaultLevel = 2;

    static int level();
    // Clamped to 0..count()-1. Listeners hear of every change of level (not of a repeat). The renderer
    // applies a change in full either way; the flag is taken because callers pass it.
    static void setLevel(int level, bool applyExpensiveChanges = true);
    static int count() { return 6; }
    // "Very Low" ... "Ultra"; "" outside 0..count()-1.
    static const char* name(int level);

    // Returns an id for removeListener.
    static int addListener(std::function<void(int)> fn);
    static void removeListener(int id);
};

}  // namespace engine
