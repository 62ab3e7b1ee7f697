#pragma once
// The first-run screen: shown once, in place of the menu; closing it brings the menu's canvas up.
#include "platform/core/behaviour.h"
#include "platform/ui/canvas.h"

namespace game {

class FirstScreenController : public engine::Behaviour {
    ENGINE_COMPONENT(FirstScreenController)
public:
    engine::Ref<engine::Canvas> mainCanvas;

    void Close();
};

}  // namespace game
