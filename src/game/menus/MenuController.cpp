/*
 * Switches the menu scene between its panels and applies the saved settings at start. A switch
 * runs CloseAll, raises one flag on the camera's Menu, and lets ShowDelay record the panel's index
 * for Show to use when the timer fires. onStart looks up the camera and fills Menus before the
 * first switch, because both the flags and Show depend on them.
 */
#include "game/menus/MenuController.h"

#include "game/data/Database.h"
#include "game/menus/LevelMenuController.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/render/quality.h"
#include "platform/ui/canvas.h"

namespace game {

ENGINE_REGISTER(MenuController, "MenuController", "") {
    t.field("mainMenu", &MenuController::mainMenu);
    t.field("garajMenu", &MenuController::garajMenu);
    t.field("levelMenu", &MenuController::levelMenu);
    t.field("menuOpenTime", &MenuController::menuOpenTime);
    t.field("menuReturnTime", &MenuController::menuReturnTime);
    t.field("garajOpenTime", &MenuController::garajOpenTime);
    t.field("levelOpenTime", &MenuController::levelOpenTime);
    t.field("ses", &MenuController::ses);
    t.field("firstScreen", &MenuController::firstScreen);
    t.method("OpenMainMenu", &MenuController::OpenMainMenu);
    t.method("ReturnMainMenu", &MenuController::ReturnMainMenu);
    t.method("ReturnMainMenuDirectly", &MenuController::ReturnMainMenuDirectly);
    t.method("OpenGarajMenu", &MenuController::OpenGarajMenu);
    t.method("OpenLevelMenu", &MenuController::OpenLevelMenu);
    t.method("SetQuality", &MenuController::SetQuality);
    t.method("ToogleMute", &MenuController::ToogleMute);
    t.method("Exit", &MenuController::Exit);
}

// A volume of exactly 0 counts as off, and any other value as on. The earlier volume is not
// remembered: from 0.4 one press gives 0 and the next gives 1. Children are matched by name, so
// the one called "open" is active while the sound is on and the others while it is off. The volume
// changes even when there is no toggle to update.
void ToggleSound(engine::GameObject* toggle) {
    bool turnOn = engine::AudioListener::volume() == 0.0f;
    if (toggle) {
        for (auto& child : toggle->children()) child->setActive((child->name == "open") == turnOn);
    } else {
        engine::log::warn("ToogleMute: no sound toggle in the scene");
    }
    engine::AudioListener::setVolume(turnOn ? 1.0f : 0.0f);
}

void MenuController::onStart() {
    if (engine::GameObject* cam = engine().find("Main Camera")) menu = cam->getComponent<Menu>();
    if (!menu) engine::log::warn("MenuController: no Menu on 'Main Camera'; the camera will not move");
    // This order fixes the indices given to ShowDelay: 0 is the main menu, 1 the garage, 2 the
    // level menu.
    Menus = {mainMenu, garajMenu, levelMenu};
    OpenMainMenu();
    SetDefaults();
}

// Lowers all three flags so that the one the caller raises next is the only one set. The panels
// disappear at once, while the next one waits for its delay, and a Show that is already scheduled
// is not cancelled here.
void MenuController::CloseAll() {
    for (auto& panel : Menus)
        if (auto* p = panel.get()) p->setActive(false);
    if (auto* m = menu.get()) {
        m->IsLevelMenuOpen(false);
        m->IsGarajOpen(false);
        m->IsMainMenuOpen(false);
    }
}

void MenuController::OpenMainMenu() {
    CloseAll();
    if (auto* m = menu.get()) m->IsMainMenuOpen(true);
    ShowDelay(0, menuOpenTime);
}

void MenuController::ReturnMainMenu() {
    CloseAll();
    if (auto* m = menu.get()) m->IsMainMenuOpen(true);
    ShowDelay(0, menuReturnTime);
}

// Differs from ReturnMainMenu in the delay alone: a fixed 0.01 seconds in place of menuReturnTime.
void MenuController::ReturnMainMenuDirectly() {
    CloseAll();
    if (auto* m = menu.get()) m->IsMainMenuOpen(true);
    ShowDelay(0, 0.01f);
}

void MenuController::OpenGarajMenu() {
    CloseAll();
    if (auto* m = menu.get()) m->IsGarajOpen(true);
    ShowDelay(1, garajOpenTime);
}

void MenuController::OpenLevelMenu() {
    CloseAll();
    if (auto* m = menu.get()) m->IsLevelMenuOpen(true);
    ShowDelay(2, levelOpenTime);
    // The buttons are brought up to date while the panel is still hidden, so it never shows stale locks.
    if (auto* panel = levelMenu.get())
        if (auto* levels = panel->getComponent<LevelMenuController>()) levels->CheckLevels();
}

void MenuController::ShowDelay(int index, float time) {
    _index = index;
    // Each show reads _index when it fires: of two quick switches, both shows open the later panel.
    invoke("Show", time, [this] { Show(); });
}

// Menus is empty until onStart has run, and ShowDelay accepts any int, so the index is checked
// here, at the point of use. The negative test comes first because the cast to size_t would turn
// -1 into a huge number.
void MenuController::Show() {
    if (_index < 0 || size_t(_index) >= Menus.size()) return;
    if (auto* p = Menus[size_t(_index)].get()) p->setActive(true);
}

void MenuController::SetDefaults() {
    Database& db = Database::Instance();
    if (!db.Mute()) ToogleMute();
    SetQuality(db.QualityLevel());
    // The flag is cleared as soon as this branch is taken, so a later start goes to the other
    // branch and enables the canvas. On the first run the canvas is left as it is.
    if (db.first()) {
        db.first(false);
        if (auto* f = firstScreen.get()) f->setActive(true);
    } else if (auto* canvas = gameObject().getComponent<engine::Canvas>()) {
        canvas->setEnabled(true);
    }
}

// The log line reads the level back from the engine after the change, so it reports the level in
// force rather than the index passed in.
void MenuController::SetQuality(int index) {
    Database::Instance().QualityLevel(index);
    engine::log::info("MenuController: quality level ", engine::QualitySettings::level());
}

void MenuController::ToogleMute() { ToggleSound(ses.get()); }

void MenuController::Exit() { engine().quit(); }

}  // namespace game
