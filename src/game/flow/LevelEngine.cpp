/*
 * Opens a catalogue entry, level or free map, through the loading panel. Both public methods end
 * in open, which checks the position, asks Database whether the entry may be played, shows the
 * panel and then hands the same 1-based index to LoadingScript, which starts the load.
 */
#include "game/flow/LevelEngine.h"

#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "platform/core/log.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(LevelEngine, "LevelEngine", "") {
    t.field("LoadingPanel", &LevelEngine::LoadingPanel);
    t.field("loadingScript", &LevelEngine::loadingScript);
    t.method("OpenLevel", &LevelEngine::OpenLevel);
    t.method("OpenFreeMap", &LevelEngine::OpenFreeMap);
}

void LevelEngine::OpenLevel(int Index) { open(Index, false); }
void LevelEngine::OpenFreeMap(int Index) { open(Index, true); }

void LevelEngine::open(int Index, bool freeMap) {
    const auto& names = freeMap ? GameConfigs::FreeMaps : GameConfigs::Levels;
    // Position 0 or one past the table size is refused before the subtraction below; with 50
    // names, 1 to 50 pass and map to 0 to 49.
    if (Index < 1 || size_t(Index) > names.size()) {
        engine::log::warn("LevelEngine: no ", freeMap ? "free map" : "level", " at position ", Index);
        return;
    }
    const std::string& name = names[size_t(Index - 1)];
    Database& db = Database::Instance();
    // A refused entry returns before the panel is touched, so the player stays on the current
    // screen.
    if (!(freeMap ? db.CheckFreeMap(name) : db.CheckLevel(name))) return;
    engine::GameObject* panel = LoadingPanel.get();
    if (panel) panel->setActive(true);
    LoadingScript* loading = loadingScript.get();
    if (loading) {
        if (freeMap)
            loading->FreeMapIndexSelect(Index);
        else
            loading->LevelIndexSelect(Index);
    }
    // The panel has no scene for this entry (the catalogue's scene tables may be shorter): it must
    // not stand there with nothing loading behind it.
    if (panel && (!loading || !loading->OnLoad)) panel->setActive(false);
}

}  // namespace game
