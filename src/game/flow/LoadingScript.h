#pragma once
// A loading panel inside a scene: loads a level's scene in the background, fills a bar, shows a
// percentage and switches once the bar has stood full for seven seconds.
#include <memory>

#include "platform/core/behaviour.h"
#include "platform/core/scene_loader.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

class LoadingScript : public engine::Behaviour {
    ENGINE_COMPONENT(LoadingScript)
public:
    engine::Ref<engine::Image> loadingBar;
    engine::Ref<engine::Text> percent;
    int LevelIndex = 0;  // 1-based position in the catalogue table being loaded
    std::shared_ptr<engine::SceneLoadOperation> sceneLoadingOperation;
    bool OnLoad = false;
    float wait_limit = 0;

    void onStart() override;
    void onUpdate() override;
    void LevelIndexSelect(int index);
    void FreeMapIndexSelect(int index);
    void OpenLevel();
    void OpenFreeMap();
    void CheckADS() {}
    void ShowAds() {}

private:
    void open(const std::vector<std::string>& names, const std::vector<std::string>& scenes,
              const char* what);
};

}  // namespace game
