#pragma once
// The daily reward: once per calendar day, when the panel first runs, it pays the day of a five-day
// streak (gold on days 1 to 4, a bus on day 5); a missed day starts the streak over. The days are the
// platform's local clock, so tests and scripts move them at will.
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/ui/button.h"

namespace game {

class DailyRewardSystem : public engine::Behaviour {
    ENGINE_COMPONENT(DailyRewardSystem)
public:
    int day1_reward = 0, day2_reward = 0, day3_reward = 0, day4_reward = 0;
    std::string big_reward;
    std::vector<engine::Ref<engine::Button>> buttons;
    int currentday = 0;

    void onStart() override;

private:
    void GiveReward(int day);
};

}  // namespace game
