#pragma once
// Model files flattened for drawing many copies at once: every mesh piece of every node, with the
// node's pose within the model and the colour and texture it starts with, and one sphere round the
// whole model for culling a copy before looking at its pieces. Built the first time a model is drawn
// and kept for the life of the context.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/gl/gl_resources.h"

namespace engine {
class Model;
}

namespace engine::gl {

class ModelMeshLibrary;

struct BatchPart {
    const GpuMesh* mesh = nullptr;
    const TextureLibrary::Entry* texture = nullptr;
    Color color;
    std::string material;  // the file's material name, for painting
    Vec3 position;         // the node's pose within the model
    Quat rotation;
    Vec3 scale{1, 1, 1};
    Vec3 boundsCentre, boundsSize;  // of the piece, in the node's axes
};

struct BatchModel {
    std::vector<BatchPart> parts;
    Vec3 centre;  // of the sphere round every part, in the model's axes
    float radius = 0;
};

class BatchModelLibrary {
public:
    // `file` is the name the scene gives the model; its textures are named after it.
    const BatchModel& get(const std::shared_ptr<const Model>& model, const std::string& file,
                          ModelMeshLibrary& meshes, TextureLibrary& textures);

private:
    struct Entry {
        std::shared_ptr<const Model> model;  // keeps the key this model's address
        BatchModel flat;
    };
    std::map<const Model*, Entry> models_;
};

}  // namespace engine::gl
