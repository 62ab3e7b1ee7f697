#pragma once
// After the in-level Next, the next start of the menu opens the group panel of the mission group last
// played, scrolled to the level the player came from.
#include "platform/core/behaviour.h"
#include "platform/ui/scrollbar.h"

namespace game {

class LevelOpen : public engine::Behaviour {
    ENGINE_COMPONENT(LevelOpen)
public:
    engine::Ref<engine::GameObject> Starter, Time, Hard, Hardcore;
    engine::Ref<engine::Scrollbar> StarterSlider, TimeSlider, HardSlider, HardcoreSlider;

    void onStart() override { ModeCheck(); }
    void ModeCheck();
};

}  // namespace game
