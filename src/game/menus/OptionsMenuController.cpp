/*
 * Serves the options overlay's buttons. The tabs form two independent pairs, graphics with
 * languages and general with driving, so opening a tab in one pair leaves the other pair alone.
 * Quality goes to Database and sound to the ToggleSound that MenuController also uses. Pause needs
 * a matching Resume, since nothing else in this class starts game time again.
 */
#include "game/menus/OptionsMenuController.h"

#include "game/ads/AdCalls.h"
#include "game/data/Database.h"
#include "game/menus/MenuController.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(OptionsMenuController, "OptionsMenuController", "") {
    t.field("graphics", &OptionsMenuController::graphics);
    t.field("languages", &OptionsMenuController::languages);
    t.field("general", &OptionsMenuController::general);
    t.field("driving", &OptionsMenuController::driving);
    t.field("ses", &OptionsMenuController::ses);
    t.method("OpenGraphics", &OptionsMenuController::OpenGraphics);
    t.method("OpenLanguages", &OptionsMenuController::OpenLanguages);
    t.method("OpenGeneral", &OptionsMenuController::OpenGeneral);
    t.method("OpenDriving", &OptionsMenuController::OpenDriving);
    t.method("SetQuality", &OptionsMenuController::SetQuality);
    t.method("Pause", &OptionsMenuController::Pause);
    t.method("Resume", &OptionsMenuController::Resume);
    t.method("ToogleMute", &OptionsMenuController::ToogleMute);
}

namespace {
// The first argument is the panel to show and the second its partner to hide. Hiding comes first,
// so the two are not active together during the swap.
void show(engine::Ref<engine::GameObject>& on, engine::Ref<engine::GameObject>& off) {
    if (auto* o = off.get()) o->setActive(false);
    if (auto* o = on.get()) o->setActive(true);
}
}  // namespace

void OptionsMenuController::OpenGraphics() { show(graphics, languages); }
void OptionsMenuController::OpenLanguages() { show(languages, graphics); }
void OptionsMenuController::OpenGeneral() { show(general, driving); }
void OptionsMenuController::OpenDriving() { show(driving, general); }

void OptionsMenuController::SetQuality(int index) { Database::Instance().QualityLevel(index); }

// Game time stops first, so an advert that does not show still leaves the game paused until Resume.
void OptionsMenuController::Pause() {
    time().setTimeScale(0.0f);
    if (AdCalls* ads = AdCalls::instance.get()) ads->Display_Video();
}

// Sets the scale to 1 outright instead of restoring an earlier value, so one Resume ends any
// number of Pause calls.
void OptionsMenuController::Resume() { time().setTimeScale(1.0f); }

void OptionsMenuController::ToogleMute() { ToggleSound(ses.get()); }

}  // namespace game
