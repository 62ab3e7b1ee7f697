#include "platform/render/quality.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {

namespace {
struct State {
    int level = QualitySettings::kDefaultLevel;
    std::vector<std::pair<int, std::function<void(int)>>> listeners;
    int nextId = 1;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

int QualitySettings::level() { return state().level; }

void QualitySettings::setLevel(int level, bool /*applyExpensiveChanges*/) {
    State& s = state();
    level = std::clamp(level, 0, count() - 1);
    if (level == s.level) return;
    s.level = level;
    // Copy: a listener may add or remove listeners.
    auto snapshot = s.listeners;
    for (auto& [id, fn] : snapshot) fn(level);
}

const char* QualitySettings::name(int level) {
    static const char* const names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    return level >= 0 && level < count() ? names[level] : "";
}

QualityFeatures QualitySettings::features(int level) {
    // Sizes are what a software rasteriser carries at 1280x720 while the map is drawn each frame the
    // bus moves: 512 texels over the shadowed area give a texel of about 16 cm, 1024 about 8 cm.
    static const QualityFeatures table[] = {
        {false, 0, 0, false, false, false},   // Very Low
        {false, 0, 0, false, false, false},   // Low
        {true, 512, 1, false, false, false},  // Medium
        {true, 1024, 4, true, true, false},   // High
        {true, 1024, 4, true, true, true},    // Very High
        // The lens dirt's level: smoothing needs the world drawn offscreen and copied, about a third of
        // a frame in software, so that its frame rate stays beside High's it goes without.
        {true, 1024, 4, true, true, false},   // Ultra
    };
    return table[std::clamp(level, 0, count() - 1)];
}

int QualitySettings::addListener(std::function<void(int)> fn) {
    State& s = state();
    s.listeners.emplace_back(s.nextId, std::move(fn));
    return s.nextId++;
}

void QualitySettings::removeListener(int id) {
    std::erase_if(state().listeners, [id](auto& p) { return p.first == id; });
}

}  // namespace engine
