/*
 * Registers the mesh fields, maps built-in mesh names to shapes, and resolves a model name to
 * loaded data, remembering which name it resolved.
 */
#include "platform/render/mesh_filter.h"

#include "platform/core/engine.h"
#include "platform/core/register.h"
#include "platform/render/model_cache.h"

namespace engine {

ENGINE_REGISTER(MeshFilter, "MeshFilter", "") {
    t.field("mesh", &MeshFilter::mesh);
    t.field("size", &MeshFilter::size);
    t.field("model", &MeshFilter::model);
    t.field("modelMesh", &MeshFilter::modelMesh);
}

std::shared_ptr<const Model> MeshFilter::modelData() const {
    if (model.empty()) return nullptr;
    if (resolvedFor_ != model) {
        // Noted before loading, so a file that gave null is not tried again on each call, just
        // after the name changes.
        resolvedFor_ = model;
        std::string dir = gameObject().engine() ? engine().config().assetsDir : std::string();
        modelData_ = loadModelCached(modelFilePath(dir, model)).model;
    }
    return modelData_;
}

void MeshFilter::setModelData(std::shared_ptr<const Model> m) {
    modelData_ = std::move(m);
    // Ties the data to the current name: set `model` first, or the next modelData() loads over it.
    resolvedFor_ = model;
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
