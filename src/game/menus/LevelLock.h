#pragma once
// One level button's lock: the lock icon or the level number, and a click that opens the level only
// while it is open in the player's save.
#include <string>

#include "platform/core/behaviour.h"

namespace game {

class LevelLock : public engine::Behaviour {
    ENGINE_COMPONENT(LevelLock)
public:
    std::string level;
    engine::Ref<engine::GameObject> theLock;
    engine::Ref<engine::GameObject> theNumber;
    engine::Ref<engine::GameObject> color;

    void onStart() override;
    void onEnable() override;

    void Check();
    void Click();
    bool isLocked() const { return locked; }

private:
    bool locked = true;
};

}  // namespace game
