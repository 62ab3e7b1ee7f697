#pragma once
// Switches the mesh of its object between a cheap and a rich material by the stored quality level.
#include "platform/core/behaviour.h"
#include "platform/render/material.h"

namespace game {

class LODMaterial : public engine::Behaviour {
    ENGINE_COMPONENT(LODMaterial)
public:
    engine::Material low;
    engine::Material high;

    void onEnable() override { Check(); }
    void Check();

private:
    int i_high = 2;  // lowest quality level that gets the rich material
};

}  // namespace game
