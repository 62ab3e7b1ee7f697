/*
 * Gives the mesh its low or high material by the database's quality level, on enabling and
 * whenever Check is called.
 */
#include "game/data/LODMaterial.h"

#include "game/data/Database.h"
#include "platform/core/register.h"
#include "platform/render/mesh_renderer.h"

namespace game {

ENGINE_REGISTER(LODMaterial, "LODMaterial", "") {
    t.field("low", &LODMaterial::low);
    t.field("high", &LODMaterial::high);
    t.method("Check", &LODMaterial::Check);
}

void LODMaterial::Check() {
    // Calling Instance() here could create the database as a side effect of enabling a mesh, so
    // the check is repeated every 5 seconds until one exists.
    if (!Database::Exists()) {
        invoke("Check", 5.0f, [this] { Check(); });
        return;
    }
    int level = Database::Instance().QualityLevel();
    if (auto* r = gameObject().getComponent<engine::MeshRenderer>())
        r->setMaterial(level >= i_high ? high : low);
}

}  // namespace game
