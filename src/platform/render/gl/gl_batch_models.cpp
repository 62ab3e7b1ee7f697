/*
 * Walks a model's node tree once, composing each node's pose with its parent's, and records one
 * part for each mesh piece along with a sphere round them all. Meshes come from the mesh library
 * and textures from the texture library; the parts hold plain pointers to both, so those libraries
 * must outlive the flattened models. Later calls for the same model return the stored result.
 */
#include "platform/render/gl/gl_batch_models.h"

#include <algorithm>
#include <cmath>

#include "platform/render/gl/gl_model_meshes.h"
#include "platform/render/model.h"
#include "platform/render/model_instance.h"

namespace engine::gl {

namespace {

struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
};

// A child's pose under its parent's. Exact while no node both turns and is scaled unevenly under a
// turned parent, which holds for the models we make; others come out slightly sheared-free instead.
Pose under(const Pose& parent, const ModelNode& n) {
    // The offset is scaled along the parent's axes before it is turned: under an unturned parent
    // at x = 1 with scale 2, a child at x = 3 lands at x = 7.
    Vec3 p{n.position.x * parent.scale.x, n.position.y * parent.scale.y, n.position.z * parent.scale.z};
    return {parent.position + parent.rotation.rotate(p),
            parent.rotation * n.rotation,
            {parent.scale.x * n.scale.x, parent.scale.y * n.scale.y, parent.scale.z * n.scale.z}};
}

}  // namespace

const BatchModel& BatchModelLibrary::get(const std::shared_ptr<const Model>& model, const std::string& file,
                                         ModelMeshLibrary& meshes, TextureLibrary& textures) {
    auto it = models_.find(model.get());
    if (it != models_.end()) return it->second.flat;
    // References into a std::map survive later insertions, so a returned BatchModel stays valid as
    // other models are added.
    Entry& e = models_[model.get()];
    e.model = model;
    BatchModel& out = e.flat;
    // Inverted bounds, so the first corner replaces both ends.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    std::vector<std::pair<int, Pose>> todo;
    for (int r : model->roots()) todo.push_back({r, under(Pose{}, model->nodes()[size_t(r)])});
    while (!todo.empty()) {
        // Copied out before the pop and the pushes below, which would invalidate a reference into
        // the vector.
        auto [index, pose] = todo.back();
        todo.pop_back();
        const ModelNode& node = model->nodes()[size_t(index)];
        for (int c : node.children) todo.push_back({c, under(pose, model->nodes()[size_t(c)])});
        // A node without a mesh still passes its pose on, so its children are queued before this
        // check.
        if (node.mesh < 0) continue;
        const auto& prims = model->meshes()[size_t(node.mesh)].primitives;
        for (size_t p = 0; p < prims.size(); ++p) {
            Material m = ModelInstance::materialFor(*model, file, prims[p].material);
            for (const auto& piece : meshes.get(model, node.mesh, int(p))) {
                BatchPart part;
                part.mesh = piece.mesh.get();
                part.texture = m.texture.empty() ? nullptr : &textures.get(m.texture);
                part.color = m.color;
                part.material = m.name;
                part.position = pose.position;
                part.rotation = pose.rotation;
                part.scale = pose.scale;
                part.boundsCentre = piece.centre;
                part.boundsSize = piece.size;
                out.parts.push_back(part);
                for (int k = 0; k < 8; ++k) {
                    // The bits of k pick the sides: k = 5 gives +x, -y, +z. All eight corners are
                    // needed because a turned box can have its extremes at any of them.
                    Vec3 c{piece.centre.x + piece.size.x * ((k & 1) ? 0.5f : -0.5f),
                           piece.centre.y + piece.size.y * ((k & 2) ? 0.5f : -0.5f),
                           piece.centre.z + piece.size.z * ((k & 4) ? 0.5f : -0.5f)};
                    c = pose.position +
                        pose.rotation.rotate({c.x * pose.scale.x, c.y * pose.scale.y, c.z * pose.scale.z});
                    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
                    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
                }
            }
        }
    }
    // Without parts the bounds are still inverted, so the centre and zero radius keep their
    // defaults.
    if (!out.parts.empty()) {
        out.centre = (lo + hi) * 0.5f;
        // Half the box's diagonal reaches its corners: a 2 by 4 by 4 box gives radius 3.
        out.radius = 0.5f * (hi - lo).length();
    }
    return out;
}

}  // namespace engine::gl
