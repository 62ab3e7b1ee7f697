#pragma once
// Listens to the ad controller's reward event while enabled. On the win panel it pays the level's
// reward a second time for a watched "2x" advert, once per win however often "2x" is announced
// (the pending reward kind of the ad controller stays "2x" until the next rewarded request, so a
// later advert announces it again), and never for a win by skip, which paid nothing to double.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/event.h"
#include "platform/core/type_registry.h"
#include "platform/ui/text.h"

namespace game {

class RewardCallback : public engine::Behaviour {
    ENGINE_COMPONENT(RewardCallback)
public:
    engine::Event OnCallback;  // fired after every reward
    engine::Ref<engine::Text> Reward;
    // The button that asks for the "2x" advert: hidden once paid, and for a win by skip.
    engine::Ref<engine::GameObject> DoubleRewardButton;

    void onEnable() override;
    void onDisable() override;
    void ApplyReward(const std::string& reward);

    bool doublePaid() const { return doublePaid_; }

private:
    bool nothingToDouble() const;
    void refreshButton();
    bool doublePaid_ = false;
};

}  // namespace game
