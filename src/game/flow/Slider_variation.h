#pragma once
// Puts the menu's level-list scrollbar at the level that was played last.
#include "platform/core/behaviour.h"
#include "platform/ui/scrollbar.h"

namespace game {

class Slider_variation : public engine::Behaviour {
    ENGINE_COMPONENT(Slider_variation)
public:
    float vasr = 0;  // position of the last played level in the catalogue, or -1
    engine::Ref<engine::Scrollbar> StarterSlider;

    void onCreate() override;
    void onEnable() override;
    void Set();
};

}  // namespace game
