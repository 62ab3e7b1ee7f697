/*
 * Runs the main menu's overlays, its gold counter and the two link gifts. Toogle picks a panel
 * from list by index and closes the others. ShowVideoAds arms a flag that makes onUpdate call
 * UpdateGoldText each frame until the balance differs from the text shown. LikeFacebook and Vote
 * open a page and schedule their gift for ten seconds later, and each gift method checks its
 * stored flag before paying.
 */
#include "game/menus/PanelController.h"

#include "game/data/Database.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/register.h"
#include "platform/os/links.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/text.h"

namespace game {

ENGINE_REGISTER(PanelController, "PanelController", "") {
    t.field("options", &PanelController::options);
    t.field("aboutus", &PanelController::aboutus);
    t.field("freegold", &PanelController::freegold);
    t.field("GoldText", &PanelController::GoldText);
    t.field("socialLink", &PanelController::socialLink);
    t.field("voteLink", &PanelController::voteLink);
    t.method("Toogle", &PanelController::Toogle);
    t.method("CloseAll", &PanelController::CloseAll);
    t.method("Options", &PanelController::Options);
    t.method("About", &PanelController::About);
    t.method("FreeGold", &PanelController::FreeGold);
    t.method("UpdateGoldText", &PanelController::UpdateGoldText);
    t.method("ShowVideoAds", &PanelController::ShowVideoAds);
    t.method("LikeFacebook", &PanelController::LikeFacebook);
    t.method("Vote", &PanelController::Vote);
    t.method("GiveVote", &PanelController::GiveVote);
    t.method("GiveFacebookGold", &PanelController::GiveFacebookGold);
}

void PanelController::onStart() { list = {options, aboutus, freegold}; }

// The balance may have changed while the panel was hidden (a daily reward, a purchase in the level
// menu): the counter is right whenever the panel shows.
void PanelController::onEnable() { UpdateGoldText(); }

void PanelController::onUpdate() {
    if (waitforUpdateGoldText) UpdateGoldText();
}

// Pressing the button of an open panel closes it. The panel's state has to be read before
// CloseAll, because afterwards it would read as inactive and the panel would open again. An index
// outside the list leaves the overlays untouched.
void PanelController::Toogle(int index) {
    // Fills the list here as well, so a press that arrives before onStart still finds its panel.
    if (list.empty()) list = {options, aboutus, freegold};
    if (index < 0 || size_t(index) >= list.size()) return;
    engine::GameObject* panel = list[size_t(index)].get();
    bool wasActive = panel && panel->activeSelf();
    CloseAll();
    if (panel && !wasActive) panel->setActive(true);
}

// Names the three references directly instead of walking list, so it works even while list is
// empty.
void PanelController::CloseAll() {
    for (auto* p : {options.get(), aboutus.get(), freegold.get()})
        if (p) p->setActive(false);
}

void PanelController::UpdateGoldText() {
    engine::GameObject* obj = GoldText.get();
    auto* text = obj ? obj->getComponent<engine::Text>() : nullptr;
    if (!text) return;
    std::string gold = std::to_string(Database::Instance().Gold());
    // Equal texts leave the refresh armed: it polls until the balance really changes.
    if (text->text == gold) return;
    // Any change of the balance ends the polling, whatever caused it: with "500" shown and a
    // balance of 1500, the text is replaced and the flag drops.
    waitforUpdateGoldText = false;
    text->text = gold;
}

void PanelController::LikeFacebook() {
    engine().service<engine::LinkOpener>().open(socialLink);
    invoke("GiveFacebookGold", 10.0f, [this] { GiveFacebookGold(); });
}

void PanelController::Vote() {
    engine().service<engine::LinkOpener>().open(voteLink);
    invoke("GiveVote", 10.0f, [this] { GiveVote(); });
}

// The flag is tested when the timer fires, not at the press, so two presses within ten seconds
// still pay the 1000 gold once.
void PanelController::GiveFacebookGold() {
    Database& db = Database::Instance();
    if (db.fg_facebook()) return;
    {
        // The gift and its flag together: a gift paid twice or a flag without its gold is never saved.
        engine::PreferenceStore::Transaction gift(Prefs());
        db.Gold(db.Gold() + 1000);
        db.fg_facebook(true);
        gift.commit();
    }
    // Called after the transaction's scope has closed, so the counter shows the settled balance.
    UpdateGoldText();
}

// Takes the same steps as GiveFacebookGold but with a flag of its own, so neither gift blocks the
// other; together they add 1000 + 1500 = 2500 gold.
void PanelController::GiveVote() {
    Database& db = Database::Instance();
    if (db.fg_vote()) return;
    {
        engine::PreferenceStore::Transaction gift(Prefs());
        db.Gold(db.Gold() + 1500);
        db.fg_vote(true);
        gift.commit();
    }
    UpdateGoldText();
}

}  // namespace game
