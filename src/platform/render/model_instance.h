#pragma once
// Shows a model file by building its node tree as children of this object: one child object per node,
// named after the node and posed as the node is, with a MeshFilter and a MeshRenderer (one material per
// primitive) on the nodes that carry a mesh. The game then finds the parts it moves or paints by name
// ("WheelFL", "Body", "BrakeLights") and handles them like any other object: turning a wheel is
// turning its object, painting the body is setting its renderer's material.
//
// A scene or prefab may already declare children with the names of the model's nodes, so that its
// references (a MaterialLoader's body and doors) resolve when it loads; the model then fills those
// objects in (pose, mesh, and materials unless the renderer already has some) instead of adding new ones.
//
// The tree is built when the object is created. Only the node tree is read then (no vertices, no
// pixels), so a headless run pays for the JSON of each file once. A model that cannot be read is
// reported in the log with its file and the reason, and a plain box of `placeholderSize` standing on
// the object's origin takes its place.
#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/render/material.h"

namespace engine {

class Model;

class ModelInstance : public Component {
    ENGINE_COMPONENT(ModelInstance)
public:
    std::string model;  // file in the assets folder, "models/citybus.glb"
    Vec3 placeholderSize{1, 1, 1};

    void onCreate() override;

    // After creation: whether the file was read, and why not.
    bool loaded() const { return data_ != nullptr; }
    const std::string& error() const { return error_; }
    std::shared_ptr<const Model> data() const { return data_; }

    // The material a renderer of this model starts with for a primitive's material index (-1: glTF's
    // default material). A base-colour texture is named "<model file>#<image index>".
    static Material materialFor(const Model& model, const std::string& file, int material);
    static constexpr Color kPlaceholderColor{1.0f, 0.0f, 0.85f, 1.0f};

private:
    void build(GameObject& parent, int node, std::vector<GameObject*>& made);
    void placeholder();

    std::shared_ptr<const Model> data_;
    std::string error_;
};

}  // namespace engine
