/*
 * Runs the level menu: it switches between the mission panels and the free-map panel, marks each
 * button from the player's save, and sells or opens free maps. Buttons are tied to the catalogue
 * in GameConfigs by position alone, so both must keep the same order. A click on a free map is
 * remembered by index; it either starts loading an owned map or opens the buying screen, whose Buy
 * then acts on the remembered index and refreshes the buttons.
 */
#include "game/menus/LevelMenuController.h"

#include <algorithm>
#include <string>

#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/flow/LoadScene.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/ui/text.h"

namespace game {

ENGINE_REGISTER(LevelMenuController, "LevelMenuController", "") {
    t.field("missions", &LevelMenuController::missions);
    t.field("missions2", &LevelMenuController::missions2);
    t.field("missions3", &LevelMenuController::missions3);
    t.field("freemode", &LevelMenuController::freemode);
    t.field("levelButtons", &LevelMenuController::levelButtons);
    t.field("FreeMapButtons", &LevelMenuController::FreeMapButtons);
    t.field("FreeMapBuyingScreen", &LevelMenuController::FreeMapBuyingScreen);
    t.field("FreeMapPriceText", &LevelMenuController::FreeMapPriceText);
    t.method("ShowMissions", &LevelMenuController::ShowMissions);
    t.method("ShowMissions2", &LevelMenuController::ShowMissions2);
    t.method("ShowMissions3", &LevelMenuController::ShowMissions3);
    t.method("ShowFreemode", &LevelMenuController::ShowFreemode);
    t.method("CheckLevels", &LevelMenuController::CheckLevels);
    t.method("FreeMapClick", &LevelMenuController::FreeMapClick);
    t.method("Buy", &LevelMenuController::Buy);
    t.method("CloseFreeMapBuyingScreen", &LevelMenuController::CloseFreeMapBuyingScreen);
}

namespace {
// An unset or destroyed reference is skipped, so a scene may leave out a panel.
void setActive(engine::Ref<engine::GameObject>& obj, bool on) {
    if (auto* o = obj.get()) o->setActive(on);
}
void setText(engine::GameObject* obj, const std::string& s) {
    if (!obj) return;
    if (auto* t = obj->getComponent<engine::Text>()) t->text = s;
}
}  // namespace

// A button list longer than the catalogue it indexes would read past it: the surplus is dropped, once,
// with a line in the log.
void LevelMenuController::onCreate() {
    if (levelButtons.size() > GameConfigs::Levels.size()) {
        engine::log::warn("LevelMenuController: ", levelButtons.size(), " level buttons for ",
                          GameConfigs::Levels.size(), " levels; the surplus is ignored");
        levelButtons.resize(GameConfigs::Levels.size());
    }
    // The three free-map lists are read with one index, so the shortest sets the limit: with 5
    // names, 4 prices and 5 opening levels, only 4 buttons are kept.
    size_t maps = std::min({GameConfigs::FreeMaps.size(), GameConfigs::FreeMapPrices.size(),
                            GameConfigs::FreeMapOpenLevel.size()});
    if (FreeMapButtons.size() > maps) {
        engine::log::warn("LevelMenuController: ", FreeMapButtons.size(), " free-map buttons for ", maps,
                          " free maps; the surplus is ignored");
        FreeMapButtons.resize(maps);
    }
}

// The buttons are brought up to date before the panel appears, so it never shows with marks from
// an earlier visit.
void LevelMenuController::ShowMissions() {
    CheckLevels();
    setActive(missions, true);
    setActive(missions2, false);
    setActive(missions3, false);
    setActive(freemode, false);
}

void LevelMenuController::ShowMissions2() {
    CheckLevels();
    setActive(missions, false);
    setActive(missions2, true);
    setActive(missions3, false);
}

void LevelMenuController::ShowMissions3() {
    CheckLevels();
    setActive(missions, false);
    setActive(missions2, false);
    setActive(missions3, true);
}

void LevelMenuController::ShowFreemode() {
    setActive(missions, false);
    setActive(missions2, false);
    setActive(missions3, false);
    setActive(freemode, true);
}

void LevelMenuController::CheckLevels() {
    Database& db = Database::Instance();
    for (size_t i = 0; i < levelButtons.size() && i < GameConfigs::Levels.size(); ++i) {
        engine::GameObject* button = levelButtons[i].get();
        if (!button) continue;
        // The child named "Image" is the closed mark: it shows while the level is not open and
        // goes once it is.
        bool open = db.CheckLevel(GameConfigs::Levels[i]);
        for (auto& child : button->children())
            if (child->name == "Image") child->setActive(!open);
    }
    // The bound here is the list of names only; the price lookup below relies on onCreate having
    // cut the buttons to the shortest list.
    for (size_t i = 0; i < FreeMapButtons.size() && i < GameConfigs::FreeMaps.size(); ++i) {
        engine::GameObject* button = FreeMapButtons[i].get();
        if (!button) continue;
        const std::string& name = GameConfigs::FreeMaps[i];
        // The two answers give three looks. Neither for sale nor bought: "open_level" and "kilit"
        // show. For sale but not bought: "fiyat" with the price and "kilit" show. Bought: all
        // three are hidden.
        bool forSale = db.CheckFreeMap(name);
        bool bought = db.CheckHadFreeMap(name);
        for (auto& child : button->children()) {
            if (child->name == "open_level") {
                child->setActive(!forSale && !bought);
            } else if (child->name == "fiyat") {
                // Hidden first and shown again only for a map on sale, so the price is written
                // only when it will be seen.
                child->setActive(false);
                if (forSale && !bought) {
                    child->setActive(true);
                    setText(child.get(), std::to_string(GameConfigs::FreeMapPrices[i]));
                }
            } else if (child->name == "kilit") {
                child->setActive(!bought);
            }
        }
    }
}

void LevelMenuController::FreeMapClick(int i) {
    // Stored before any check, so even a refused click replaces the earlier choice; Buy therefore
    // tests the range again.
    last_freemap_click_index = i;
    if (i < 0 || size_t(i) >= GameConfigs::FreeMaps.size()) return;
    Database& db = Database::Instance();
    const std::string& name = GameConfigs::FreeMaps[size_t(i)];
    // This test comes before the ownership test, so a map that fails it neither loads nor is
    // offered.
    if (!db.CheckFreeMap(name)) return;
    if (db.CheckHadFreeMap(name)) {
        // A free map of its own scene goes through the loading scene like every level.
        if (size_t(i) < GameConfigs::FreeMapScenes.size()) {
            // The target scene is named before the loading scene is requested, since the request
            // itself carries only "LoadingScene".
            LoadScene::SceneName = GameConfigs::FreeMapScenes[size_t(i)];
            engine().loadScene("LoadingScene");
        }
        // An owned map stops here even when it has no scene entry, so it is never offered for sale
        // again.
        return;
    }
    setActive(FreeMapBuyingScreen, true);
    // The screen opens even without a price entry; the text then keeps whatever it showed before.
    if (size_t(i) < GameConfigs::FreeMapPrices.size())
        setText(FreeMapPriceText.get(), std::to_string(GameConfigs::FreeMapPrices[size_t(i)]));
}

void LevelMenuController::Buy() {
    int i = last_freemap_click_index;
    if (i < 0 || size_t(i) >= GameConfigs::FreeMaps.size()) return;
    // When the database refuses the purchase, the buying screen stays open and the buttons are
    // left as they were.
    if (!Database::Instance().addFreeMap(GameConfigs::FreeMaps[size_t(i)])) return;
    CheckLevels();
    CloseFreeMapBuyingScreen();
}

void LevelMenuController::CloseFreeMapBuyingScreen() { setActive(FreeMapBuyingScreen, false); }

}  // namespace game
