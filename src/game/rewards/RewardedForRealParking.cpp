/*
 * Logs six of the advert's notifications and pays on e5. The payment adds the scaled amounts to
 * both balances, commits them in one transaction and then refreshes the garage display. No record
 * of a payment is kept here, so each call of e5 pays again.
 */
#include "game/rewards/RewardedForRealParking.h"

#include "game/data/Database.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(RewardedForRealParking, "RewardedForRealParking", "") {
    t.field("reward", &RewardedForRealParking::reward);
    t.field("rewardPearl", &RewardedForRealParking::rewardPearl);
    t.field("market", &RewardedForRealParking::market);
    t.method("e1", &RewardedForRealParking::e1);
    t.method("e2", &RewardedForRealParking::e2);
    t.method("e3", &RewardedForRealParking::e3);
    t.method("e4", &RewardedForRealParking::e4);
    t.method("e5", &RewardedForRealParking::e5);
    t.method("e6", &RewardedForRealParking::e6);
    t.method("e7", &RewardedForRealParking::e7);
}

void RewardedForRealParking::e1() { engine::log::info("e1"); }
void RewardedForRealParking::e2() { engine::log::info("e2"); }
void RewardedForRealParking::e3() { engine::log::info("e3"); }
void RewardedForRealParking::e4() { engine::log::info("e4"); }
void RewardedForRealParking::e6() { engine::log::info("e6"); }
void RewardedForRealParking::e7() { engine::log::info("e7"); }

void RewardedForRealParking::e5() {
    Database& db = Database::Instance();
    // Both balances land in the save, or neither does.
    engine::PreferenceStore::Transaction payment(Prefs());
    // The rate applies to the reward alone: 1000 gold, a reward of 200 and a rate of 2 make 1400.
    db.Gold(db.Gold() + reward * db.GoldRate());
    db.Pearl(db.Pearl() + rewardPearl * db.PearlRate());
    if (!payment.commit()) engine::log::error("RewardedForRealParking: the reward could not be saved");
    // Runs after the commit, whether or not it succeeded. Without a market bound, the payment is
    // made and no display is refreshed.
    if (auto* m = market.get()) m->UpdateGoldText();
}

}  // namespace game
