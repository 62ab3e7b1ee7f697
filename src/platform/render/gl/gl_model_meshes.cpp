/*
 * Turns a model's primitives into GPU meshes with bounding boxes on first request and keeps them
 * by model, mesh and primitive. The returned vector stays owned by the library, and later requests
 * find it in the map without decoding again.
 */
#include "platform/render/gl/gl_model_meshes.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/model.h"

namespace engine::gl {

const std::vector<ModelMeshLibrary::Piece>& ModelMeshLibrary::get(const std::shared_ptr<const Model>& model,
                                                                  int mesh, int primitive) {
    Entry& e = models_[model.get()];
    // Holding the model keeps its address from being reused by another one, which would then find
    // these meshes.
    if (!e.model) e.model = model;
    auto key = std::make_pair(mesh, primitive);
    auto it = e.primitives.find(key);
    if (it != e.primitives.end()) return it->second;
    std::vector<Piece> pieces;
    std::string why;
    std::vector<MeshData> data = model->primitiveMesh(mesh, primitive, &why);
    // The empty result is stored below too, so a failing primitive is neither decoded nor logged
    // again.
    if (data.empty()) log::warn("model '", model->path(), "': ", why, "; not drawn");
    for (MeshData& d : data) {
        // A mesh without data would leave the bounds below inverted.
        if (d.empty()) continue;
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (const MeshVertex& v : d.vertices) {
            lo = {std::min(lo.x, v.px), std::min(lo.y, v.py), std::min(lo.z, v.pz)};
            hi = {std::max(hi.x, v.px), std::max(hi.y, v.py), std::max(hi.z, v.pz)};
        }
        Piece p;
        p.mesh = std::make_unique<GpuMesh>(d);
        p.centre = (lo + hi) * 0.5f;
        p.size = hi - lo;
        pieces.push_back(std::move(p));
    }
    return e.primitives.emplace(key, std::move(pieces)).first->second;
}

}  // namespace engine::gl
