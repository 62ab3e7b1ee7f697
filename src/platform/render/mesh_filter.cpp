#include "platform/render/mesh_filter.h"

#include "platform/core/register.h"

namespace engine {

ENGINE_REGISTER(MeshFilter, "MeshFilter", "") {
    t.field("mesh", &MeshFilter::mesh);
    t.field("size", &MeshFilter::size);
}

MeshShape MeshFilter::shapeOf(const std::string& meshName) {
    if (meshName.empty()) return MeshShape::None;
    if (meshName == "box") return MeshShape::Box;
    if (meshName == "cylinder") return MeshShape::Cylinder;
    if (meshName == "plane") return MeshShape::Plane;
    if (meshName == "sphere") return MeshShape::Sphere;
    return MeshShape::Unknown;
}

}  // namespace engine
