#include "game/rewards/WarningGift.h"

#include "game/data/Database.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(WarningGift, "WarningGift", "") {
    t.field("GiftPrice", &WarningGift::GiftPrice);
    t.method("Gift", &WarningGift::Gift);
}

void WarningGift::Gift() {
    Database& db = Database::Instance();
    if (db.fg_vote()) return;
    // The flag and the gold together: a gift is paid once, and not lost half-way.
    engine::PreferenceStore::Transaction gift(Prefs());
    db.fg_vote(true);
    db.Gold(db.Gold() + GiftPrice);
    if (!gift.commit()) engine::log::error("WarningGift: the gift could not be saved");
}

}  // namespace game
