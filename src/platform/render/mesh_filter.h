#pragma once
// Which mesh an object shows: a built-in one, or a mesh of a model file. The renderer builds the
// built-in meshes; each fits a unit cube centred on the object, stretched by size and then by the
// transform's scale. A model's mesh keeps the model's own metres, scaled the same way.
#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"

namespace engine {

enum class MeshShape { None, Box, Cylinder, Plane, Sphere, Model, Unknown };

class Model;

class MeshFilter : public Component {
    ENGINE_COMPONENT(MeshFilter)
public:
    std::string mesh;  // "box", "cylinder", "plane", "sphere", or empty for none
    Vec3 size{1, 1, 1};
    // A model file in the assets folder ("models/tree.glb") and the index of one of its meshes; when
    // set, it wins over `mesh`. ModelInstance fills these in for the nodes it builds.
    std::string model;
    int modelMesh = 0;

    MeshShape shape() const { return model.empty() ? shapeOf(mesh) : MeshShape::Model; }
    static MeshShape shapeOf(const std::string& meshName);
    // The model file, read through the shared cache on first use; null when it cannot be read.
    std::shared_ptr<const Model> modelData() const;
    void setModelData(std::shared_ptr<const Model> m);

private:
    mutable std::shared_ptr<const Model> modelData_;
    mutable std::string resolvedFor_;
};

}  // namespace engine
