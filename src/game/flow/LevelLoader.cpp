#include "game/flow/LevelLoader.h"

#include "game/analytics/AnalyticsReport.h"
#include "game/data/PreferenceArray.h"
#include "game/flow/LoadScene.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(LevelLoader, "LevelLoader", "") { t.method("OpenLevel", &LevelLoader::OpenLevel); }

void LevelLoader::OpenLevel(const std::string& level) {
    ReportEvent("Start Level" + level);
    engine::log::info("LevelLoader: opening level ", level);
    Prefs().setString("LoadingLevel", level);
    // Every level, missions and free maps alike, is played in the one level scene.
    LoadScene::SceneName = "1-ASIL BOLUM";
    engine().loadScene("LoadingScene");
}

}  // namespace game
