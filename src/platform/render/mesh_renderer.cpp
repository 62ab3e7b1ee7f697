/*
 * Gives access to the material slots and detects changes by comparing them with a remembered copy.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/register.h"

namespace engine {

ENGINE_REGISTER(MeshRenderer, "MeshRenderer", "") { t.field("materials", &MeshRenderer::materials); }

Material& MeshRenderer::material() {
    if (materials.empty()) materials.emplace_back();
    return materials.front();
}

const Material& MeshRenderer::material() const {
    static const Material plain;
    return materials.empty() ? plain : materials.front();
}

void MeshRenderer::setMaterial(const Material& m) { material() = m; }

uint64_t MeshRenderer::version() const {
    // Compared by value: several edits between two reads count as one, and an edit undone in
    // between counts as none.
    if (materials != seen_) {
        seen_ = materials;
        ++version_;
    }
    return version_;
}

}  // namespace engine
