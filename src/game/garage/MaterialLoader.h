#pragma once
// Paints a bus model's body and doors with one of the bus's paint colours or texture liveries.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"
#include "platform/render/material.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class MaterialLoader : public engine::Behaviour {
    ENGINE_COMPONENT(MaterialLoader)
public:
    engine::Ref<engine::GameObject> busBody;
    std::vector<engine::Ref<engine::GameObject>> busDoors;  // take the same material as the body
    bool isTexture = false;                                 // true: textures, false: colors
    int currentMaterialIndex = 0;
    std::vector<engine::Material> textures;
    std::vector<engine::Material> colors;

    void onCreate() override;
    // Applies the choice in isTexture and currentMaterialIndex. An empty list, or an index outside the
    // chosen list, leaves the model as it is; there is no fallback to the other list.
    void LoadMaterial();

private:
    engine::Ref<engine::MeshRenderer> render;
};

}  // namespace game
