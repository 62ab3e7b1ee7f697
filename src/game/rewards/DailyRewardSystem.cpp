#include "game/rewards/DailyRewardSystem.h"

#include "game/data/Database.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(DailyRewardSystem, "DailyRewardSystem", "") {
    t.field("day1_reward", &DailyRewardSystem::day1_reward);
    t.field("day2_reward", &DailyRewardSystem::day2_reward);
    t.field("day3_reward", &DailyRewardSystem::day3_reward);
    t.field("day4_reward", &DailyRewardSystem::day4_reward);
    t.field("big_reward", &DailyRewardSystem::big_reward);
    t.field("buttons", &DailyRewardSystem::buttons);
}

void DailyRewardSystem::onStart() {
    for (auto& b : buttons)
        if (auto* button = b.get()) button->interactable = false;
    Database& db = Database::Instance();
    currentday = Database::Today();
    if (db.DailyRewardGiven() == currentday) {
        gameObject().setActive(false);
        return;
    }
    // The streak's first day, the day it starts over and the day paid are one change of the save: a
    // start cut short never pays without recording it, nor records without paying.
    engine::PreferenceStore::Transaction payment(Prefs());
    if (currentday - db.DailyRewardGiven() >= 2) db.DailyRewardDay(currentday);
    int day = currentday - db.DailyRewardDay() + 1;
    if (day >= 1 && day <= 5) {
        GiveReward(day);
        payment.commit();
    } else {
        payment.commit();
        gameObject().setActive(false);
    }
}

void DailyRewardSystem::GiveReward(int day) {
    engine::log::info("DailyRewardSystem: paying day ", day, " of the streak");
    Database& db = Database::Instance();
    if (size_t(day - 1) < buttons.size())
        if (auto* button = buttons[size_t(day - 1)].get()) {
            button->interactable = true;
            // The day paid is lit, so the player sees which of the five it was.
            if (engine::GameObject* today = button->gameObject().findChild("Today")) today->setActive(true);
        }
    if (day <= 4) {
        const int gold[] = {day1_reward, day2_reward, day3_reward, day4_reward};
        db.Gold(db.Gold() + gold[day - 1]);
    } else if (!db.CheckBus(big_reward)) {
        db.addBus(big_reward);
    }
    db.DailyRewardGiven(currentday);
}

}  // namespace game
