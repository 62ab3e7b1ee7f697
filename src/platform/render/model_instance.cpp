/*
 * Turns a model file into a tree of child objects under the component's own object. onCreate
 * fetches the shared data, then build walks down from each root, giving every node an object with
 * its pose and, where it has a mesh, a filter and a renderer. When the data is null, a single
 * placeholder box is made instead.
 */
#include "platform/render/model_instance.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"
#include "platform/render/model_cache.h"

namespace engine {

ENGINE_REGISTER(ModelInstance, "ModelInstance", "") {
    t.field("model", &ModelInstance::model);
    t.field("placeholderSize", &ModelInstance::placeholderSize);
}

Material ModelInstance::materialFor(const Model& m, const std::string& file, int material) {
    Material out;
    // An index of -1 or one past the list yields a default Material.
    if (material < 0 || size_t(material) >= m.materials().size()) return out;
    const ModelMaterial& src = m.materials()[size_t(material)];
    out.name = src.name;
    out.color = src.shadedColor();
    // Only a blended material may be see-through: the scene pass blends whatever has alpha below 1.
    if (!src.blended) out.color.a = 1.0f;
    // The texture name joins the file and the image index, as in "models/car.glb#2".
    if (src.baseColorImage >= 0) out.texture = file + "#" + std::to_string(src.baseColorImage);
    return out;
}

void ModelInstance::onCreate() {
    if (model.empty()) {
        error_ = "no model file named";
    } else {
        ModelLoad r = loadModelCached(modelFilePath(engine().config().assetsDir, model));
        data_ = r.model;
        error_ = r.error;
    }
    if (!data_) {
        log::error("model '", model, "' on ", gameObject().path(), ": ", error_,
                   "; showing a placeholder box");
        placeholder();
        return;
    }
    // One list serves all roots, so two roots of the same name also get separate objects.
    std::vector<GameObject*> made;
    for (int root : data_->roots()) build(gameObject(), root, made);
}

void ModelInstance::build(GameObject& parent, int index, std::vector<GameObject*>& made) {
    const ModelNode& node = data_->nodes()[size_t(index)];
    // A child already declared under this name is reused and keeps its other components, but its
    // local pose is overwritten by the node's.
    GameObject* obj = parent.findChild(node.name);
    // Two nodes of one name each get an object of their own; only a declared child is reused.
    if (obj && std::find(made.begin(), made.end(), obj) != made.end()) obj = nullptr;
    if (!obj) obj = engine().createObject(node.name, &parent);
    made.push_back(obj);
    Transform& t = obj->transform();
    t.setLocalPosition(node.position);
    t.setLocalRotation(node.rotation);
    t.setLocalScale(node.scale);
    if (node.mesh >= 0) {
        auto* mf = obj->getComponent<MeshFilter>();
        if (!mf) mf = obj->addComponent<MeshFilter>();
        mf->mesh.clear();
        mf->model = model;
        mf->modelMesh = node.mesh;
        mf->setModelData(data_);
        auto* mr = obj->getComponent<MeshRenderer>();
        if (!mr) mr = obj->addComponent<MeshRenderer>();
        // Materials already set on a declared child win; otherwise the list gets one per
        // primitive, in the primitives' order.
        if (mr->materials.empty())
            for (const ModelPrimitive& p : data_->meshes()[size_t(node.mesh)].primitives)
                mr->materials.push_back(materialFor(*data_, model, p.material));
    }
    for (int c : node.children) build(*obj, c, made);
}

void ModelInstance::placeholder() {
    GameObject* box = engine().createObject("Placeholder", &gameObject());
    // Raised by half its height so that the box stands on the origin: a height of 3 puts its
    // centre at 1.5.
    box->transform().setLocalPosition({0, placeholderSize.y * 0.5f, 0});
    auto* mf = box->addComponent<MeshFilter>();
    mf->mesh = "box";
    mf->size = placeholderSize;
    box->addComponent<MeshRenderer>()->setMaterial({"placeholder", kPlaceholderColor, ""});
}

}  // namespace engine
