/*
 * Shows or hides parts of the interface from saved state. The two level conditions are tested at
 * each enabling and switch the direct children, leaving their own object active; the one-time
 * element tests a stored mark at start and switches off its own object.
 */
#include "game/menus/ConditionalDisplay.h"

#include <vector>

#include "game/data/Database.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(IfHasLevel, "IfHasLevel", "") {
    t.field("hasNot", &IfHasLevel::hasNot);
    t.field("level", &IfHasLevel::level);
}
ENGINE_REGISTER(IfLevelIs, "IfLevelIs", "") {
    t.field("isNot", &IfLevelIs::isNot);
    t.field("level", &IfLevelIs::level);
}
ENGINE_REGISTER(ShowOneTime, "ShowOneTime", "") { t.field("UniqueId", &ShowOneTime::UniqueId); }
ENGINE_REGISTER(IfHasItem, "IfHasItem", "") {
    t.field("hasNot", &IfHasItem::hasNot);
    t.field("item", &IfHasItem::item);
}

namespace {
void showChildren(engine::GameObject& obj, bool shown) {
    // Snapshot: a child that starts when shown may add objects under this one.
    std::vector<engine::GameObject*> children;
    for (auto& child : obj.children()) children.push_back(child.get());
    for (engine::GameObject* child : children) child->setActive(shown);
}
}  // namespace

// The != applies the negation: for an open level, true != false shows the children, while with
// hasNot true != true hides them.
void IfHasLevel::onEnable() { showChildren(gameObject(), Database::Instance().CheckLevel(level) != hasNot); }

void IfLevelIs::onEnable() {
    showChildren(gameObject(), (Prefs().getString("LoadingLevel") == level) != isNot);
}

void ShowOneTime::onStart() {
    const std::string key = "1Time_Class_" + UniqueId;
    // Only a start that finds 0 keeps the object showing, and it stores 1, so later starts go on
    // to hide it.
    if (Prefs().getInt(key) == 0) {
        Prefs().setInt(key, 1);
        return;
    }
    gameObject().setActive(false);
}

}  // namespace game
