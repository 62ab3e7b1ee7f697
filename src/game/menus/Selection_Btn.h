#pragma once
// Keeps the options' highlights on the chosen quality, steering mode and language, every frame, so a
// choice made anywhere shows on the next frame.
#include <vector>

#include "platform/core/behaviour.h"

namespace game {

class Selection_Btn : public engine::Behaviour {
    ENGINE_COMPONENT(Selection_Btn)
public:
    // Quality levels 0, 2 and 4.
    std::vector<engine::Ref<engine::GameObject>> Graphics;
    // Tilt, steering wheel, touch buttons: not the order of the mode numbers.
    std::vector<engine::Ref<engine::GameObject>> Cnt_select;
    engine::Ref<engine::GameObject> Prv_tn;
    // One per column of the language table, in column order: [k] lights while the stored language is k.
    std::vector<engine::Ref<engine::GameObject>> Languages;

    void onStart() override;
    void onUpdate() override;
};

}  // namespace game
