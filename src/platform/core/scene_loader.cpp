#include "platform/core/scene_loader.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/register.h"

namespace engine {

namespace {

std::string describe(const std::string& file, const std::string& object, const std::string& field,
                     const std::string& message) {
    std::string out = file;
    if (!object.empty()) out += ": object '" + object + "'";
    if (!field.empty()) out += ", field '" + field + "'";
    return out + ": " + message;
}

// Reads and parses a JSON file; on failure *error names the file and where the syntax broke.
bool readJson(const std::string& path, const std::string& label, Json& out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = describe(label, "", "", "cannot open the file");
        return false;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    try {
        out = Json::parse(buf.str());
    } catch (const Json::parse_error& e) {
        *error = describe(label, "", "", std::string("syntax error: ") + e.what());
        return false;
    }
    return true;
}

// The objects of one file and the references waiting for all of them to exist.
class FileContext : public LoadContext {
public:
    explicit FileContext(std::string file) : file(std::move(file)) {}
    std::string file;
    Scene* scene = nullptr;
    std::string curObject, curField;

    GameObject* findObject(const std::string& path) override { return scene->findPath(path); }
    void defer(std::function<std::string()> fn) override {
        deferred.push_back({curObject, curField, std::move(fn)});
    }

    std::string resolveAll() {
        for (auto& d : deferred) {
            std::string e = d.fn();
            if (!e.empty()) return describe(file, d.object, d.field, e);
        }
        deferred.clear();
        return "";
    }
    std::string fail(const std::string& message) const {
        return describe(file, curObject, curField, message);
    }

private:
    struct Deferred {
        std::string object, field;
        std::function<std::string()> fn;
    };
    std::vector<Deferred> deferred;
};

const char* const kObjectKeys[] = {"name",  "tag",        "active",   "position", "rotation",
                                   "scale", "components", "children", "prefab",   "overrides"};
const char* const kOverrideKeys[] = {"name", "tag", "active", "position", "rotation", "scale", "components"};

template <size_t N>
bool allowedKey(const std::string& k, const char* const (&keys)[N]) {
    for (const char* a : keys)
        if (k == a) return true;
    return false;
}

std::string readVec3(const Json& j, Vec3& out) {
    float f[3];
    auto e = detail::readFloats(f, 3, 3, j);
    if (e.empty()) out = {f[0], f[1], f[2]};
    return e;
}

// Name, tag, active flag and transform of an object spec.
std::string applyObjectProps(GameObject& obj, const Json& spec, FileContext& ctx) {
    if (spec.contains("name")) {
        ctx.curField = "name";
        if (!spec["name"].is_string()) return ctx.fail("expected a string");
        obj.name = spec["name"].get<std::string>();
    }
    if (spec.contains("tag")) {
        ctx.curField = "tag";
        if (!spec["tag"].is_string()) return ctx.fail("expected a string");
        obj.tag = spec["tag"].get<std::string>();
    }
    if (spec.contains("active")) {
        ctx.curField = "active";
        if (!spec["active"].is_boolean()) return ctx.fail("expected a bool");
        obj.setActive(spec["active"].get<bool>());
    }
    Vec3 v;
    if (spec.contains("position")) {
        ctx.curField = "position";
        if (auto e = readVec3(spec["position"], v); !e.empty()) return ctx.fail(e);
        obj.transform().setLocalPosition(v);
    }
    if (spec.contains("rotation")) {
        ctx.curField = "rotation";
        if (auto e = readVec3(spec["rotation"], v); !e.empty()) return ctx.fail(e);
        obj.transform().setLocalEulerAngles(v);
    }
    if (spec.contains("scale")) {
        ctx.curField = "scale";
        if (auto e = readVec3(spec["scale"], v); !e.empty()) return ctx.fail(e);
        obj.transform().setLocalScale(v);
    }
    ctx.curField.clear();
    return "";
}

// Components of an object spec. With merge, a component of a type the object already has is
// updated in place (prefab overrides); otherwise every entry adds a component.
std::string applyComponents(GameObject& obj, const Json& list, FileContext& ctx, bool merge) {
    ctx.curField = "components";
    if (!list.is_array()) return ctx.fail("expected an array of components");
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& cs = list[i];
        ctx.curField = "components[" + std::to_string(i) + "]";
        if (!cs.is_object()) return ctx.fail("expected a component object");
        if (!cs.contains("type") || !cs["type"].is_string())
            return ctx.fail("a component needs a \"type\" string");
        std::string typeName = cs["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::instance().find(typeName);
        ctx.curField = typeName;
        if (!type) return ctx.fail("unknown component type '" + typeName + "'");
        Component* c = nullptr;
        if (merge)
            for (auto& existing : obj.components())
                if (&existing->typeInfo() == type) c = existing.get();
        if (!c) {
            if (!type->create) return ctx.fail("component type '" + typeName + "' cannot be created");
            c = obj.addComponent(*type);
        }
        for (auto it = cs.begin(); it != cs.end(); ++it) {
            const std::string& key = it.key();
            if (key == "type") continue;
            ctx.curField = typeName + "." + key;
            if (key == "enabled") {
                if (!it->is_boolean()) return ctx.fail("expected a bool");
                c->setEnabled(it->get<bool>());
                continue;
            }
            const FieldInfo* f = type->field(key);
            if (!f) return ctx.fail("unknown field of " + typeName);
            if (auto e = f->set(*c, *it, ctx); !e.empty()) return ctx.fail(e);
        }
    }
    ctx.curField.clear();
    return "";
}

int countObjects(const Json& spec) {
    int n = 1;
    if (spec.is_object() && spec.contains("children") && spec["children"].is_array())
        for (auto& ch : spec["children"]) n += countObjects(ch);
    return n;
}

}  // namespace

// ---------------------------------------------------------------- events in scene data

std::string FieldCodec<Event>::read(Event& v, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) return "expected an array of calls";
    v.calls.clear();
    v.calls.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& c = j[i];
        std::string where = "call " + std::to_string(i) + ": ";
        if (!c.is_object() || !c.contains("target") || !c["target"].is_string() || !c.contains("method") ||
            !c["method"].is_string())
            return where +
                   "expected {\"target\": path, \"component\": type, \"method\": name, \"arg\": value}";
        if (c.contains("component") && !c["component"].is_string())
            return where + "the component must be a registered type name (string)";
        BoundCall& call = v.calls[i];
        call.component = c.value("component", std::string("GameObject"));
        call.method = c["method"].get<std::string>();
        if (c.contains("arg")) {
            const Json& a = c["arg"];
            if (a.is_boolean())
                call.arg = {EventArg::Kind::Bool, 0, 0, "", a.get<bool>()};
            else if (a.is_number_integer()) {
                int n = 0;
                if (auto e = detail::readInt(n, a); !e.empty()) return where + "arg: " + e;
                call.arg = {EventArg::Kind::Int, n, float(n), "", false};
            } else if (a.is_number())
                call.arg = {EventArg::Kind::Float, 0, a.get<float>(), "", false};
            else if (a.is_string())
                call.arg = {EventArg::Kind::String, 0, 0, a.get<std::string>(), false};
            else
                return where + "arg must be a bool, number or string";
        }
        std::string path = c["target"].get<std::string>();
        BoundCall* slot = &call;
        ctx.defer([slot, path, where, &ctx]() -> std::string {
            GameObject* obj = ctx.findObject(path);
            if (!obj) return where + "dangling reference: no object at path '" + path + "'";
            slot->target = obj;
            // An integer literal may feed a float handler.
            if (slot->component != "GameObject") {
                for (auto& comp : obj->components())
                    for (const TypeInfo* t = &comp->typeInfo(); t; t = t->base())
                        if (t->name == slot->component)
                            if (const MethodInfo* m = t->method(slot->method))
                                if (m->arg == EventArg::Kind::Float && slot->arg.kind == EventArg::Kind::Int)
                                    slot->arg.kind = EventArg::Kind::Float;
            }
            std::string e = validateBoundCall(*slot);
            return e.empty() ? e : where + e;
        });
    }
    return "";
}

// ---------------------------------------------------------------- builder

struct SceneBuilder::Impl {
    SceneLoader& loader;
    Json doc;
    FileContext ctx;
    std::unique_ptr<Scene> scene;
    struct Pending {
        const Json* spec;
        GameObject* parent;  // null: a root
    };
    std::deque<Pending> queue;
    int total = 0;
    int built = 0;
    bool resolved = false;

    Impl(SceneLoader& l, std::string file, Json d, std::string name, int index)
        : loader(l),
          doc(std::move(d)),
          ctx(std::move(file)),
          scene(std::make_unique<Scene>(std::move(name), index)) {
        ctx.scene = scene.get();
    }

    std::string start() {
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
            return describe(ctx.file, "", "", "expected {\"objects\": [...]}");
        for (auto& spec : doc["objects"]) {
            queue.push_back({&spec, nullptr});
            total += countObjects(spec);
        }
        return "";
    }

    std::string buildOne(const Pending& p) {
        const Json& spec = *p.spec;
        std::string parentPath = p.parent ? p.parent->path() : "";
        std::string ownName = spec.is_object() && spec.contains("name") && spec["name"].is_string()
                                  ? spec["name"].get<std::string>()
                                  : "";
        ctx.curObject = parentPath.empty() ? ownName : parentPath + "/" + ownName;
        ctx.curField.clear();
        if (!spec.is_object()) return ctx.fail("expected an object");
        for (auto it = spec.begin(); it != spec.end(); ++it)
            if (!allowedKey(it.key(), kObjectKeys)) {
                ctx.curField = it.key();
                return ctx.fail("unknown key of an object");
            }

        std::unique_ptr<GameObject> obj;
        bool fromPrefab = spec.contains("prefab");
        if (fromPrefab) {
            ctx.curField = "prefab";
            if (!spec["prefab"].is_string()) return ctx.fail("expected a prefab name");
            std::string prefabName = spec["prefab"].get<std::string>();
            // Until it is built, an unnamed instance goes by its prefab's name in messages.
            if (ownName.empty())
                ctx.curObject = parentPath.empty() ? prefabName : parentPath + "/" + prefabName;
            std::string err;
            obj = loader.buildPrefab(prefabName, &err);
            if (!obj) return ctx.fail("cannot build the prefab: " + err);
            if (ownName.empty())
                ctx.curObject = parentPath.empty() ? obj->name : parentPath + "/" + obj->name;
        } else {
            obj = std::make_unique<GameObject>(ownName.empty() ? "GameObject" : ownName);
        }
        GameObject* raw = obj.get();
        if (p.parent) {
            p.parent->adoptChild(std::move(obj));
        } else {
            scene->addRoot(std::move(obj));
        }
        if (auto e = applyObjectProps(*raw, spec, ctx); !e.empty()) return e;
        if (spec.contains("components"))
            if (auto e = applyComponents(*raw, spec["components"], ctx, fromPrefab); !e.empty()) return e;
        if (spec.contains("overrides")) {
            ctx.curField = "overrides";
            if (!fromPrefab) return ctx.fail("overrides belong to a prefab instance");
            const Json& ov = spec["overrides"];
            if (!ov.is_object()) return ctx.fail("expected an object of paths");
            std::string base = ctx.curObject;
            for (auto it = ov.begin(); it != ov.end(); ++it) {
                GameObject* target = it.key().empty() ? raw : raw->findPath(it.key());
                ctx.curObject = it.key().empty() ? base : base + "/" + it.key();
                ctx.curField = "overrides";
                if (!target) return ctx.fail("the prefab has no object at this path");
                if (!it->is_object()) return ctx.fail("expected an object");
                ctx.curField.clear();
                for (auto k = it->begin(); k != it->end(); ++k)
                    if (!allowedKey(k.key(), kOverrideKeys)) {
                        ctx.curField = k.key();
                        return ctx.fail("unknown key of an override");
                    }
                if (auto e = applyObjectProps(*target, *it, ctx); !e.empty()) return e;
                if (it->contains("components"))
                    if (auto e = applyComponents(*target, (*it)["components"], ctx, true); !e.empty())
                        return e;
            }
            ctx.curObject = base;
        }
        if (spec.contains("children")) {
            ctx.curField = "children";
            if (!spec["children"].is_array()) return ctx.fail("expected an array of objects");
            // Children go to the front, in order, so that the tree is built depth first.
            const Json& kids = spec["children"];
            for (size_t i = kids.size(); i-- > 0;) queue.push_front({&kids[i], raw});
        }
        return "";
    }
};

SceneBuilder::SceneBuilder(SceneLoader& loader, std::string file, Json doc, std::string sceneName,
                           int buildIndex)
    : impl_(
          std::make_unique<Impl>(loader, std::move(file), std::move(doc), std::move(sceneName), buildIndex)) {
    error_ = impl_->start();
}

SceneBuilder::~SceneBuilder() = default;

bool SceneBuilder::step(int maxObjects) {
    if (failed()) return false;
    if (finished_) return true;
    try {
        for (int i = 0; i < maxObjects && !impl_->queue.empty(); ++i) {
            auto p = impl_->queue.front();
            impl_->queue.pop_front();
            error_ = impl_->buildOne(p);
            if (!error_.empty()) break;
            impl_->built++;
        }
        if (error_.empty() && impl_->queue.empty()) {
            error_ = impl_->ctx.resolveAll();
            if (error_.empty()) finished_ = true;
        }
    } catch (const std::exception& e) {
        // A value shape no check above foresaw: still one message, never a crash.
        error_ = impl_->ctx.fail(e.what());
    }
    if (!error_.empty()) {
        impl_->scene.reset();  // never half-built
        return false;
    }
    return true;
}

float SceneBuilder::fraction() const {
    if (finished_) return 1.0f;
    if (impl_->total == 0) return 0.0f;
    return std::min(0.99f, float(impl_->built) / float(impl_->total));
}

std::unique_ptr<Scene> SceneBuilder::take() { return finished_ ? std::move(impl_->scene) : nullptr; }

// ---------------------------------------------------------------- load operation

void SceneLoadOperation::advance() {
    if (done_ || !build_) return;
    if (!build_->finished()) {
        if (!build_->step(SceneLoader::kObjectsPerStep)) {
            log::error(build_->error());
            fail(build_->error());
            return;
        }
    }
    progress_ = 0.9f * build_->fraction();
}

// ---------------------------------------------------------------- loader

SceneLoader::SceneLoader(std::string assetsDir) : assetsDir_(std::move(assetsDir)) {}
SceneLoader::~SceneLoader() = default;

const std::vector<std::string>& SceneLoader::buildList() {
    if (buildListRead_) return buildList_;
    buildListRead_ = true;
    Json doc;
    std::string error;
    if (!readJson(assetsDir_ + "/scenes/build.json", "scenes/build.json", doc, &error)) {
        log::error(error);
        return buildList_;
    }
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        log::error(describe("scenes/build.json", "", "scenes", "expected {\"scenes\": [names...]}"));
        return buildList_;
    }
    for (auto& s : doc["scenes"])
        if (s.is_string()) buildList_.push_back(s.get<std::string>());
    return buildList_;
}

int SceneLoader::buildIndexOf(const std::string& name) {
    auto& list = buildList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return int(i);
    return -1;
}

std::string SceneLoader::sceneNameAt(int index) {
    auto& list = buildList();
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : "";
}

std::unique_ptr<SceneBuilder> SceneLoader::beginScene(const std::string& name, std::string* error) {
    std::string label = "scenes/" + name + ".json";
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
        *error = describe(label, "", "", "not a scene name");
        return nullptr;
    }
    Json doc;
    if (!readJson(assetsDir_ + "/" + label, label, doc, error)) return nullptr;
    auto b = std::make_unique<SceneBuilder>(*this, label, std::move(doc), name, buildIndexOf(name));
    if (b->failed()) {
        *error = b->error();
        return nullptr;
    }
    return b;
}

SceneLoader::Result SceneLoader::loadScene(const std::string& name) {
    Result r;
    auto b = beginScene(name, &r.error);
    if (!b) return r;
    if (!b->step(1 << 30)) {
        r.error = b->error();
        return r;
    }
    r.scene = b->take();
    return r;
}

SceneLoader::Result SceneLoader::loadSceneFile(const std::string& path, const std::string& name,
                                               int buildIndex) {
    Result r;
    Json doc;
    if (!readJson(path, path, doc, &r.error)) return r;
    SceneBuilder b(*this, path, std::move(doc), name, buildIndex);
    if (b.failed() || !b.step(1 << 30)) {
        r.error = b.error();
        return r;
    }
    r.scene = b.take();
    return r;
}

const Json* SceneLoader::prefabJson(const std::string& name, std::string* error) {
    auto it = prefabs_.find(name);
    if (it != prefabs_.end()) return it->second.get();
    std::string label = "prefabs/" + name + ".json";
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
        *error = describe(label, "", "", "not a prefab name");
        return nullptr;
    }
    auto doc = std::make_unique<Json>();
    if (!readJson(assetsDir_ + "/" + label, label, *doc, error)) return nullptr;
    if (!doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array() ||
        (*doc)["objects"].size() != 1) {
        *error = describe(label, "", "", "a prefab holds exactly one root object: {\"objects\": [ {...} ]}");
        return nullptr;
    }
    return (prefabs_[name] = std::move(doc)).get();
}

std::unique_ptr<GameObject> SceneLoader::buildPrefab(const std::string& name, std::string* error) {
    std::string label = "prefabs/" + name + ".json";
    // A prefab that contains itself, directly or through others, would never finish building.
    if (std::find(prefabsBuilding_.begin(), prefabsBuilding_.end(), name) != prefabsBuilding_.end()) {
        *error = describe(label, "", "", "the prefab includes itself (" + name + ")");
        return nullptr;
    }
    const Json* doc = prefabJson(name, error);
    if (!doc) return nullptr;
    prefabsBuilding_.push_back(name);
    SceneBuilder b(*this, label, *doc, name, -1);
    bool ok = !b.failed() && b.step(1 << 30);
    prefabsBuilding_.pop_back();
    if (!ok) {
        *error = b.error();
        return nullptr;
    }
    auto scene = b.take();
    auto root = scene->releaseRoot(scene->roots().front().get());
    return root;
}

}  // namespace engine
