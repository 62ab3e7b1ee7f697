#pragma once
// Shows its object's direct children only while the showroom has the given bus on the platform.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class Marketing;

class IfCarIs : public engine::Behaviour {
    ENGINE_COMPONENT(IfCarIs)
public:
    engine::Ref<Marketing> marketing;
    std::string car;  // a bus identifier of the catalogue

    void onUpdate() override;
};

}  // namespace game
