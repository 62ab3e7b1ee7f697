/*
 * Acts on a stored request: while "Nxt1" is 10, ModeCheck hides the four group panels, moves the
 * flag on to 11 and shows the panel that GameConfigs::SetMode selects. For modes 2 and 3 it also
 * turns the stored "ModeLevel" into a scroll position. With any other flag value the panels stay
 * as they are.
 */
#include "game/menus/LevelOpen.h"

#include "game/data/GameConfigs.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(LevelOpen, "LevelOpen", "") {
    t.field("Starter", &LevelOpen::Starter);
    t.field("Time", &LevelOpen::Time);
    t.field("Hard", &LevelOpen::Hard);
    t.field("Hardcore", &LevelOpen::Hardcore);
    t.field("StarterSlider", &LevelOpen::StarterSlider);
    t.field("TimeSlider", &LevelOpen::TimeSlider);
    t.field("HardSlider", &LevelOpen::HardSlider);
    t.field("HardcoreSlider", &LevelOpen::HardcoreSlider);
    t.method("ModeCheck", &LevelOpen::ModeCheck);
}

namespace {
void setActive(engine::Ref<engine::GameObject>& obj, bool on) {
    if (auto* o = obj.get()) o->setActive(on);
}
}  // namespace

void LevelOpen::ModeCheck() {
    engine::PreferenceStore& prefs = Prefs();
    if (prefs.getInt("Nxt1") != 10) return;
    setActive(Starter, false);
    setActive(Time, false);
    setActive(Hard, false);
    setActive(Hardcore, false);
    // Uses the request up: at 11 the check above returns early, so a later start changes nothing
    // until 10 is stored again.
    prefs.setInt("Nxt1", 11);
    // Each group panel spans 15 levels over its scroll range: level 21 and level 36 are at the start.
    float modeLevel = prefs.getFloat("ModeLevel");
    switch (GameConfigs::SetMode) {
        case 1:
            setActive(Starter, true);
            break;
        case 2:
            setActive(Time, true);
            // For example, a ModeLevel of 24 gives (24 - 21) / 15 = 0.2.
            if (auto* s = TimeSlider.get()) s->setValue((modeLevel - 21.0f) / 15.0f);
            break;
        case 3:
            setActive(Hard, true);
            if (auto* s = HardSlider.get()) s->setValue((modeLevel - 36.0f) / 15.0f);
            break;
        default:
            break;
    }
}

}  // namespace game
