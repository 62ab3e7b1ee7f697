#pragma once
// Which built-in mesh an object shows. The renderer builds the meshes; each fits a unit cube centred
// on the object, stretched by size and then by the transform's scale.
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"

namespace engine {

enum class MeshShape { None, Box, Cylinder, Plane, Sphere, Unknown };

class MeshFilter : public Component {
    ENGINE_COMPONENT(MeshFilter)
public:
    std::string mesh;  // "box", "cylinder", "plane", "sphere", or empty for none
    Vec3 size{1, 1, 1};

    MeshShape shape() const { return shapeOf(mesh); }
    static MeshShape shapeOf(const std::string& meshName);
};

}  // namespace engine
