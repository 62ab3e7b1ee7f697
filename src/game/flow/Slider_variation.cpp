/*
 * Sets the scrollbar from the last played level's catalogue position. onCreate reads that position
 * once into vasr; onEnable applies it immediately and schedules Set to apply it again 0.1 seconds
 * later.
 */
#include "game/flow/Slider_variation.h"

#include "game/data/GameConfigs.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(Slider_variation, "Slider_variation", "") {
    t.field("StarterSlider", &Slider_variation::StarterSlider);
    t.method("Set", &Slider_variation::Set);
}

void Slider_variation::onCreate() {
    vasr = float(GameConfigs::GetLevelID(Prefs().getString("LoadingLevel")));
}

void Slider_variation::onEnable() {
    invoke("Set", 0.1f, [this] { Set(); });
    engine::log::info("vasr", vasr / 50);
    if (auto* bar = StarterSlider.get()) {
        // The list is scaled to 50 entries: position 25 gives 0.5.
        bar->setValue(vasr / 50.0f);
        engine::log::info(" StarterSlider.value", bar->value());
    }
}

void Slider_variation::Set() {
    if (auto* bar = StarterSlider.get()) bar->setValue(vasr / 50.0f);
}

}  // namespace game
