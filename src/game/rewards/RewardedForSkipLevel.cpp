/*
 * Logs six of its seven notifications, and on e5 calls ResetGame on the running level. The level
 * is looked up through StartPointScript::activeScript at the moment of the call, so this component
 * holds no reference to one.
 */
#include "game/rewards/RewardedForSkipLevel.h"

#include "game/level/StartPointScript.h"
#include "platform/core/log.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(RewardedForSkipLevel, "RewardedForSkipLevel", "") {
    t.method("e1", &RewardedForSkipLevel::e1);
    t.method("e2", &RewardedForSkipLevel::e2);
    t.method("e3", &RewardedForSkipLevel::e3);
    t.method("e4", &RewardedForSkipLevel::e4);
    t.method("e5", &RewardedForSkipLevel::e5);
    t.method("e6", &RewardedForSkipLevel::e6);
    t.method("e7", &RewardedForSkipLevel::e7);
}

// The class name in the text tells these lines from those of RewardedForRealParking, which logs a
// bare "e1".
void RewardedForSkipLevel::e1() { engine::log::info("RewardedForSkipLevel e1"); }
void RewardedForSkipLevel::e2() { engine::log::info("RewardedForSkipLevel e2"); }
void RewardedForSkipLevel::e3() { engine::log::info("RewardedForSkipLevel e3"); }
void RewardedForSkipLevel::e4() { engine::log::info("RewardedForSkipLevel e4"); }
void RewardedForSkipLevel::e6() { engine::log::info("RewardedForSkipLevel e6"); }
void RewardedForSkipLevel::e7() { engine::log::info("RewardedForSkipLevel e7"); }

// Gives no gold or pearls itself; its whole effect is the call on the level, or a warning.
void RewardedForSkipLevel::e5() {
    // Outside a level there is nothing to resume.
    if (auto* level = StartPointScript::activeScript.get())
        level->ResetGame();
    else
        engine::log::warn("RewardedForSkipLevel: no level is running");
}

}  // namespace game
