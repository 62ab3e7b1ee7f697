#include "game/rewards/ShowChance.h"

#include "platform/core/log.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(ShowChance, "ShowChance", "") { t.field("chancePercent", &ShowChance::chancePercent); }

void ShowChance::onEnable() {
    int roll = engine().random().range(0, 100);
    // Compared as real numbers: 0.5 shows on a roll of 0 only.
    bool show = chancePercent > float(roll);
    engine::log::info(show ? "True" : "False");
    for (auto& child : gameObject().children()) child->setActive(show);
}

}  // namespace game
