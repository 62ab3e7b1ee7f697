#pragma once
// The first-run consent panel: the game's content stays hidden until the player has agreed once; the
// consent is handed to the video-advert network on every start.
#include <string>

#include "platform/core/behaviour.h"

namespace game {

class PrivacyPolicy : public engine::Behaviour {
    ENGINE_COMPONENT(PrivacyPolicy)
public:
    engine::Ref<engine::GameObject> Game;
    // The privacy-policy document; a setting of the scene.
    std::string PrivacyPolicyLink = "https://stopline.game/privacy";

    void onStart() override;
    void OnClickContinueButton();
    void OnClickQuitButton();
    void OnClickPrivayButton();
};

}  // namespace game
