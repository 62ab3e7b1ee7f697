#pragma once
// The main menu's overlays (options, about, free gold), one at a time; the gold text, refreshed when
// a rewarded advert pays; and the two one-time social gifts.
#include <string>
#include <vector>

#include "platform/core/behaviour.h"

namespace game {

class PanelController : public engine::Behaviour {
    ENGINE_COMPONENT(PanelController)
public:
    engine::Ref<engine::GameObject> options, aboutus, freegold;
    engine::Ref<engine::GameObject> GoldText;
    std::vector<engine::Ref<engine::GameObject>> list;
    bool waitforUpdateGoldText = false;
    // Settings: the game's social page and the app's rating page.
    std::string socialLink = "https://stopline.game/community";
    std::string voteLink = "https://stopline.game/rate";

    void onStart() override;
    void onEnable() override;
    void onUpdate() override;

    void Toogle(int index);
    void CloseAll();
    void Options() { Toogle(0); }
    void About() { Toogle(1); }
    void FreeGold() { Toogle(2); }
    void UpdateGoldText();
    void ShowVideoAds() { waitforUpdateGoldText = true; }
    void LikeFacebook();
    void Vote();
    void GiveVote();
    void GiveFacebookGold();
};

}  // namespace game
