#pragma once
// The loading scene's controller: loads SceneName in the background, shows the percentage and the
// slider, and lets the switch happen once the load stands at 0.9.
#include <memory>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/scene_loader.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace game {

class LoadScene : public engine::Behaviour {
    ENGINE_COMPONENT(LoadScene)
public:
    engine::Ref<engine::Text> ProgressText;     // optional
    engine::Ref<engine::Slider> loadingslider;  // optional
    engine::Ref<engine::GameObject> Loadingtext;
    // The scene to load; shared by all instances and kept across scene changes.
    static std::string SceneName;
    std::shared_ptr<engine::SceneLoadOperation> asyncLoad;

    void onStart() override;
    engine::Task LoadYourAsyncScene();
    void ContinueLoadScene() {}

private:
    bool adRequested_ = false;
};

}  // namespace game
