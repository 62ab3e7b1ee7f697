#pragma once
// The GPU meshes of model files, decoded and uploaded the first time something draws them and kept
// for the life of the context. Each primitive becomes one or more pieces (16-bit indices), each with
// the box that bounds it, for culling.
#include <map>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/gl/gl_resources.h"

namespace engine {
class Model;
}

namespace engine::gl {

class ModelMeshLibrary {
public:
    struct Piece {
        std::unique_ptr<GpuMesh> mesh;
        Vec3 centre;         // of the bounding box, in the mesh's own axes
        Vec3 size{0, 0, 0};  // of the bounding box
    };
    // Empty when the primitive cannot be drawn; the reason is logged once.
    const std::vector<Piece>& get(const std::shared_ptr<const Model>& model, int mesh, int primitive);
    size_t modelCount() const { return models_.size(); }

private:
    struct Entry {
        std::shared_ptr<const Model> model;  // held so that the key stays this model's address
        std::map<std::pair<int, int>, std::vector<Piece>> primitives;
    };
    std::map<const Model*, Entry> models_;
};

}  // namespace engine::gl
