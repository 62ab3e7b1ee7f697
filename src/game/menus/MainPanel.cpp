/*
 * Answers the main panel's buttons by passing each press on to the ad controller, an engine
 * service, the global input mode or the panel objects. Advert requests share one lookup that copes
 * with an absent controller. Panel switches work in pairs, hiding one object and showing the
 * other, so the menu comes back when a dialog is left.
 */
#include "game/menus/MainPanel.h"

#include "game/ads/AdCalls.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/input/mobile_input.h"
#include "platform/os/links.h"
#include "platform/os/system_info.h"

namespace game {

ENGINE_REGISTER(MainPanel, "MainPanel", "") {
    t.field("menu", &MainPanel::menu);
    t.field("exit", &MainPanel::exit);
    t.field("settings", &MainPanel::settings);
    t.field("storePagePrefix", &MainPanel::storePagePrefix);
    t.field("moreGamesLink", &MainPanel::moreGamesLink);
    t.method("ShowAd", &MainPanel::ShowAd);
    t.method("game_exit", &MainPanel::game_exit);
    t.method("rewardCash", &MainPanel::rewardCash);
    t.method("yes", &MainPanel::yes);
    t.method("no", &MainPanel::no);
    t.method("RateUs", &MainPanel::RateUs);
    t.method("MoreGames", &MainPanel::MoreGames);
    t.method("setting_game", &MainPanel::setting_game);
    t.method("Settings_cancel", &MainPanel::Settings_cancel);
    t.method("stering_controller", &MainPanel::stering_controller);
    t.method("tilt_controller", &MainPanel::tilt_controller);
    t.method("arrow_controller", &MainPanel::arrow_controller);
}

namespace {
// A reference that yields no object is skipped, so a panel may be left unset.
void setActive(engine::Ref<engine::GameObject>& obj, bool on) {
    if (auto* o = obj.get()) o->setActive(on);
}

// Looks the controller up afresh on each press and returns null, after a warning naming the wanted
// advert, when there is none; callers must test the result.
AdCalls* adController(const char* what) {
    AdCalls* ads = AdCalls::instance.get();
    if (!ads) engine::log::warn("MainPanel: no ad controller for ", what);
    return ads;
}
}  // namespace

void MainPanel::ShowAd() {
    if (AdCalls* ads = adController("an interstitial")) ads->Display_Video();
}

void MainPanel::game_exit() {
    if (AdCalls* ads = adController("an interstitial")) ads->Display_Video();
}

void MainPanel::rewardCash(const std::string&) {
    if (AdCalls* ads = adController("a rewarded advert")) ads->RewardVideo("Gold");
}

void MainPanel::yes() { engine().quit(); }

void MainPanel::no() {
    setActive(menu, true);
    setActive(exit, false);
}

// The two strings are joined with nothing between them, so a configured prefix has to end with its
// own separator.
void MainPanel::RateUs() {
    engine().service<engine::LinkOpener>().open(
        storePagePrefix + engine().service<engine::SystemInfoSource>().info().appIdentifier);
}

void MainPanel::MoreGames() { engine().service<engine::LinkOpener>().open(moreGamesLink); }

void MainPanel::setting_game() {
    setActive(menu, false);
    setActive(settings, true);
}

void MainPanel::Settings_cancel() {
    setActive(menu, true);
    setActive(settings, false);
}

// Selection_Btn switches on these same numbers to light its markers (mode 1 lights marker 0, mode
// 2 marker 1, mode 0 marker 2), so a changed number must change there too.
void MainPanel::stering_controller() { engine::MobileInput::setMode(2); }
void MainPanel::tilt_controller() { engine::MobileInput::setMode(1); }
void MainPanel::arrow_controller() { engine::MobileInput::setMode(0); }

}  // namespace game
