/*
 * Puts one material from the chosen list on a bus's body and doors; the body's renderer is found
 * once at creation, while the choice fields are read at each load, so set them first.
 */
#include "game/garage/MaterialLoader.h"

#include "platform/core/register.h"
#include "platform/render/mesh_renderer.h"

namespace game {

ENGINE_REGISTER(MaterialLoader, "MaterialLoader", "") {
    t.field("busBody", &MaterialLoader::busBody);
    t.field("busDoors", &MaterialLoader::busDoors);
    t.field("isTexture", &MaterialLoader::isTexture);
    t.field("currentMaterialIndex", &MaterialLoader::currentMaterialIndex);
    t.field("textures", &MaterialLoader::textures);
    t.field("colors", &MaterialLoader::colors);
    t.method("LoadMaterial", &MaterialLoader::LoadMaterial);
}

void MaterialLoader::onCreate() {
    // A busBody assigned after this has run is not picked up by LoadMaterial.
    if (auto* body = busBody.get()) render = body->getComponent<engine::MeshRenderer>();
}

void MaterialLoader::LoadMaterial() {
    const auto& list = isTexture ? textures : colors;
    // With three entries, index 2 is applied and 3 returns before any renderer is touched.
    if (currentMaterialIndex < 0 || size_t(currentMaterialIndex) >= list.size()) return;
    const engine::Material& m = list[size_t(currentMaterialIndex)];
    if (auto* r = render.get()) r->setMaterial(m);
    // Doors are looked up afresh on each call and painted even when the body has no renderer; null
    // entries are skipped.
    for (auto& door : busDoors)
        if (auto* d = door.get())
            if (auto* r = d->getComponent<engine::MeshRenderer>()) r->setMaterial(m);
}

}  // namespace game
