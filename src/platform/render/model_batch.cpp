/*
 * Reads model batch instances from scene data and hands out the model behind each entry of
 * `models`, loading it on the first request. The codec turns arrays into instances, and onCreate
 * drops those whose index fits no entry. After that, modelData and error both go through slot,
 * which keeps one result per entry, failures included, so a bad file is logged once and not at
 * every request.
 */
#include "platform/render/model_batch.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/model.h"
#include "platform/render/model_cache.h"

namespace engine {

ENGINE_REGISTER(ModelBatch, "ModelBatch", "") {
    t.field("models", &ModelBatch::models);
    t.field("instances", &ModelBatch::instances);
    t.field("placeholderSize", &ModelBatch::placeholderSize);
    t.field("drawDistance", &ModelBatch::drawDistance);
    t.field("paintMaterial", &ModelBatch::paintMaterial);
    t.field("paintColor", &ModelBatch::paintColor);
}

// All checks come before the first assignment, so a rejected array leaves `v` untouched. [2, 10,
// 0, 5, 90, 1.5] gives model 2 a scale of 1.5 on all three axes.
std::string FieldCodec<ModelBatchInstance>::read(ModelBatchInstance& v, const JsonValue& j, LoadContext&) {
    size_t n = j.size();
    if (!j.isArray() || (n != 5 && n != 6 && n != 8))
        return "expected [model, x, y, z, yaw], [model, x, y, z, yaw, scale] or [model, x, y, z, yaw, sx, "
               "sy, sz]";
    for (size_t i = 0; i < n; ++i)
        if (!j[i].isNumber()) return "element " + std::to_string(i) + ": expected a number";
    // The upper bound keeps the conversion to int in range; whether the entry exists is checked in
    // onCreate.
    if (!j[0].isInteger() || j[0].asDouble() < 0 || j[0].asDouble() > 1e6)
        return "element 0: expected the index of a model";
    v.model = int(j[0].asDouble());
    v.position = {j[1].asFloat(), j[2].asFloat(), j[3].asFloat()};
    v.yaw = j[4].asFloat();
    if (n == 6)
        v.scale = {j[5].asFloat(), j[5].asFloat(), j[5].asFloat()};
    else if (n == 8)
        v.scale = {j[5].asFloat(), j[6].asFloat(), j[7].asFloat()};
    else
        v.scale = {1, 1, 1};
    return "";
}

Json FieldCodec<ModelBatchInstance>::write(const ModelBatchInstance& v) {
    return Json::array(
        {v.model, v.position.x, v.position.y, v.position.z, v.yaw, v.scale.x, v.scale.y, v.scale.z});
}

void ModelBatch::onCreate() {
    size_t before = instances.size();
    // The cast turns a negative index into a huge one, so a single comparison catches both ends.
    std::erase_if(instances, [&](const ModelBatchInstance& in) { return size_t(in.model) >= models.size(); });
    if (instances.size() != before)
        log::error("model batch on ", gameObject().path(), ": ", before - instances.size(),
                   " instances name no model of its list; not drawn");
}

const ModelBatch::Slot& ModelBatch::slot(size_t index) const {
    static const Slot none{true, nullptr, "no such model entry"};
    if (index >= models.size()) return none;
    // A changed number of models discards every slot, and with them any references handed out
    // earlier.
    if (slots_.size() != models.size()) slots_.assign(models.size(), Slot{});
    Slot& s = slots_[index];
    if (s.read) return s;
    s.read = true;
    if (models[index].empty()) {
        s.error = "no model file named";
    } else {
        std::string dir = gameObject().engine() ? engine().config().assetsDir : std::string();
        ModelLoad r = loadModelCached(modelFilePath(dir, models[index]));
        s.data = r.model;
        s.error = r.error;
    }
    if (!s.data)
        log::error("model '", models[index], "' on ", gameObject().path(), ": ", s.error,
                   "; showing placeholder boxes");
    return s;
}

const std::shared_ptr<const Model>& ModelBatch::modelData(size_t index) const { return slot(index).data; }

const std::string& ModelBatch::error(size_t index) const { return slot(index).error; }

}  // namespace engine
