#pragma once
// Draws its object's MeshFilter with one material per slot. Drawn while the component is enabled and
// its object active.
#include <cstdint>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/render/material.h"

namespace engine {

class MeshRenderer : public Component {
    ENGINE_COMPONENT(MeshRenderer)
public:
    std::vector<Material> materials;

    // Slot 0, created if there is none.
    Material& material();
    // Slot 0, or a plain white material when there is none.
    const Material& material() const;
    void setMaterial(const Material& m);
    void setMaterials(std::vector<Material> m) { materials = std::move(m); }

    // Changes whenever the materials differ from when it was last read, however they were changed
    // (setters, material(), or writes to `materials`), so a renderer can keep what it built from them.
    uint64_t version() const;

private:
    mutable std::vector<Material> seen_;
    mutable uint64_t version_ = 0;
};

}  // namespace engine
