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

int QualitySettings::addListener(std::function<void(int)> fn) {
    State& s = state();
    s.listeners.emplace_back(s.nextId, std::move(fn));
    return s.nextId++;
}

void QualitySettings::removeListener(int id) {
    std::erase_if(state().listeners, [id](auto& p) { return p.first == id; });
}

}  // namespace engine
