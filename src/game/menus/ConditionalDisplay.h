#pragma once
// Small behaviours that show or hide interface elements by the player's state: by an open level, by
// the level being played, or only the first time an element ever starts on this device.
#include <string>

#include "platform/core/behaviour.h"

namespace game {

// Its direct children show while `level` is open (while it is not, with hasNot).
class IfHasLevel : public engine::Behaviour {
    ENGINE_COMPONENT(IfHasLevel)
public:
    bool hasNot = false;
    std::string level;
    void onEnable() override;
};

// Its direct children show while `level` is the level being played (while another is, with isNot).
class IfLevelIs : public engine::Behaviour {
    ENGINE_COMPONENT(IfLevelIs)
public:
    bool isNot = false;
    std::string level;
    void onEnable() override;
};

// Shown the first time it starts on this device, under "1Time_Class_" + UniqueId; hidden ever after.
class ShowOneTime : public engine::Behaviour {
    ENGINE_COMPONENT(ShowOneTime)
public:
    std::string UniqueId;
    void onStart() override;
};

// Names an item and a negation but acts on nothing: the game has no item inventory besides buses,
// free maps and paints, which have checks of their own.
class IfHasItem : public engine::Behaviour {
    ENGINE_COMPONENT(IfHasItem)
public:
    bool hasNot = false;
    std::string item;
};

}  // namespace game
