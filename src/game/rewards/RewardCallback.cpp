/*
 * Answers completed reward adverts: ApplyReward pays the double if the kind and the state of the
 * win allow it, then fires OnCallback whatever the kind was. Being enabled connects it to the
 * event and brings the button up to date; being disabled disconnects it. doublePaid_ is never set
 * back to false, so the limit of one payment lasts as long as the component.
 */
#include "game/rewards/RewardCallback.h"

#include "game/ads/AdCalls.h"
#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/data/PreferenceArray.h"
#include "game/level/StartPointScript.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(RewardCallback, "RewardCallback", "") {
    t.field("OnCallback", &RewardCallback::OnCallback);
    t.field("Reward", &RewardCallback::Reward);
    t.field("DoubleRewardButton", &RewardCallback::DoubleRewardButton);
    t.method("ApplyReward", &RewardCallback::ApplyReward);
}

void RewardCallback::onEnable() {
    AdCalls::OnRewardCompleted.connect(*this, [this](const std::string& kind) { ApplyReward(kind); });
    refreshButton();
}

void RewardCallback::onDisable() { AdCalls::OnRewardCompleted.disconnect(*this); }

bool RewardCallback::nothingToDouble() const {
    auto* level = StartPointScript::activeScript.get();
    // With no active level this is false, and the catalogue check in ApplyReward decides alone.
    return level && level->wonBySkip();
}

void RewardCallback::refreshButton() {
    if (auto* b = DoubleRewardButton.get())
        if (doublePaid_ || nothingToDouble()) b->setActive(false);
}

void RewardCallback::ApplyReward(const std::string& reward) {
    if (reward == "2x" && !doublePaid_ && !nothingToDouble()) {
        int id = GameConfigs::GetLevelID(Prefs().getString("LoadingLevel"));
        // Only a mission has a catalogue reward to pay again.
        if (id >= 0 && size_t(id) < GameConfigs::LevelReward.size()) {
            int base = GameConfigs::LevelReward[size_t(id)];
            if (auto* t = Reward.get()) t->text = std::to_string(2 * base);
            Database& db = Database::Instance();
            // Only one more base is added, since the win itself paid the first, while the label
            // shows the total: a base of 300 displays 600 and adds 300.
            db.Gold(db.Gold() + base);
            doublePaid_ = true;
        } else {
            engine::log::warn("RewardCallback: no mission reward to double for this level");
        }
        refreshButton();
    }
    OnCallback.invoke();
}

}  // namespace game
