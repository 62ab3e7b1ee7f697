#include "game/menus/LevelSelector.h"

#include <string>
#include <vector>

#include "game/data/Database.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(LevelSelector, "LevelSelector", "") {}

namespace {
// The names are compared as they are: no trimming, so " 7" does not stand for "7".
bool listed(const std::string& names, const std::string& level) {
    size_t start = 0;
    while (true) {
        size_t comma = names.find(',', start);
        if (names.compare(start, comma == std::string::npos ? std::string::npos : comma - start, level) == 0)
            return true;
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}
}  // namespace

void LevelSelector::onStart() {
    std::string current = Prefs().getString("LoadingLevel");
    // Snapshot: activating content may create objects under this one.
    std::vector<engine::GameObject*> children;
    for (auto& child : gameObject().children()) children.push_back(child.get());
    for (engine::GameObject* child : children) {
        bool shown = child->tag == "mekan" ? listed(child->name, current) : child->name == current;
        child->setActive(shown);
    }
    Database& db = Database::Instance();
    db.QualityLevel(db.QualityLevel());
}

}  // namespace game
