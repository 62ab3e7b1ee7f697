/*
 * Gates the game's content behind a one-time consent. The Continue handler shows the content,
 * passes the consent to the advert network, stores the agreement and hides the panel. On later
 * starts onStart finds the stored value and runs that same handler, so a returning player skips
 * the question.
 */
#include "game/flow/PrivacyPolicy.h"

#include "game/data/PreferenceArray.h"
#include "platform/ads/video_ads.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/os/links.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(PrivacyPolicy, "PrivacyPolicy", "") {
    t.field("Game", &PrivacyPolicy::Game);
    t.field("PrivacyPolicyLink", &PrivacyPolicy::PrivacyPolicyLink);
    t.method("OnClickContinueButton", &PrivacyPolicy::OnClickContinueButton);
    t.method("OnClickQuitButton", &PrivacyPolicy::OnClickQuitButton);
    t.method("OnClickPrivayButton", &PrivacyPolicy::OnClickPrivayButton);
}

void PrivacyPolicy::onStart() {
    // Calling the button's handler, rather than just hiding the panel, is what repeats the consent
    // message to the network on this start.
    if (Prefs().getInt("PolicyAgreed") == 1) OnClickContinueButton();
}

void PrivacyPolicy::OnClickContinueButton() {
    if (auto* content = Game.get())
        content->setActive(true);
    else
        engine::log::warn("PrivacyPolicy: no Game object to show");
    engine::AdMetaData gdpr;
    gdpr.category = "gdpr";
    gdpr.Set("consent", "true");
    // Without a video network (a run set up without adverts) there is nobody to tell.
    if (auto* videos = engine().findService<engine::VideoAdNetwork>()) videos->SetMetaData(gdpr);
    // Storing 1 again on a returning player's start changes nothing.
    Prefs().setInt("PolicyAgreed", 1);
    gameObject().setActive(false);
}

void PrivacyPolicy::OnClickQuitButton() { engine().quit(); }

void PrivacyPolicy::OnClickPrivayButton() { engine().service<engine::LinkOpener>().open(PrivacyPolicyLink); }

}  // namespace game
