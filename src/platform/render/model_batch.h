#pragma once
// Draws many copies of a few model files from one object: a street's kerbs, lamps and trees, or the
// buildings of a block. Unlike ModelInstance it builds no child objects, so a town of a thousand lamp
// posts costs one component; nothing can be found, moved or painted per node. Each instance is placed
// in the object's own space by a position, a yaw (degrees about Y) and a scale per axis, and is
// culled as a whole by the sphere round its model before any of its meshes reach the scene pass.
//
// Scene data writes an instance as an array: [model, x, y, z, yaw], [model, x, y, z, yaw, scale] or
// [model, x, y, z, yaw, sx, sy, sz], where model indexes `models`.
//
// The model files are read through the shared cache the first time something asks for them (the
// renderer, when it first draws the batch), and there is nothing to do per frame, so a headless run
// pays only for reading the scene. A file that cannot be read is logged with its name and the reason,
// and each of its instances is drawn as a box of `placeholderSize` standing on its spot.
//
// A batch may paint: every primitive whose material is named `paintMaterial` takes `paintColor`
// (when its alpha is above 0) instead of the file's colour, so a parked car of one model file can be
// any colour.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/register.h"
#include "platform/core/type_registry.h"

namespace engine {

class Model;

struct ModelBatchInstance {
    int model = 0;
    Vec3 position;
    float yaw = 0;
    Vec3 scale{1, 1, 1};
};

template <>
struct FieldCodec<ModelBatchInstance> {
    static constexpr const char* name = "model batch instance";
    static std::string read(ModelBatchInstance& v, const JsonValue& j, LoadContext& ctx);
    static Json write(const ModelBatchInstance& v);
};

class ModelBatch : public Component {
    ENGINE_COMPONENT(ModelBatch)
public:
    std::vector<std::string> models;  // files in the assets folder, "models/streetlamp.glb"
    std::vector<ModelBatchInstance> instances;
    Vec3 placeholderSize{1, 1, 1};
    // Instances whose sphere lies wholly farther than this from the camera are not drawn; 0 leaves it
    // to the camera's far clip. Small furniture needs far less than buildings.
    float drawDistance = 0;
    std::string paintMaterial;
    Color paintColor{0, 0, 0, 0};

    void onCreate() override;

    // Per entry of `models`: the file's data (null when it cannot be read) and why not; the file is
    // read on the first ask. Instances naming no entry are dropped at creation, with a log line.
    const std::shared_ptr<const Model>& modelData(size_t index) const;
    const std::string& error(size_t index) const;
    bool loaded(size_t index) const { return modelData(index) != nullptr; }
    bool painted() const { return !paintMaterial.empty() && paintColor.a > 0; }

    static constexpr Color kPlaceholderColor{1.0f, 0.0f, 0.85f, 1.0f};

private:
    struct Slot {
        bool read = false;
        std::shared_ptr<const Model> data;
        std::string error;
    };
    const Slot& slot(size_t index) const;
    mutable std::vector<Slot> slots_;
};

}  // namespace engine
