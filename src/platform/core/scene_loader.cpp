/*
 * Builds scenes and prefabs from JSON documents, a few objects at a time or in one go. SceneLoader
 * finds and parses the file and hands it to a SceneBuilder, which keeps a queue of object specs
 * and builds them depth first on repeated calls to step. Fields that refer to other objects are
 * put off in the FileContext and resolved once the queue is empty. A prefab goes through a nested
 * builder, so its references are resolved inside its own tree before the instance's changes are
 * applied. The first error ends the build, drops the scene and is reported as a single message.
 */
#include "platform/core/scene_loader.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/register.h"

namespace engine {

namespace {

// Names from a file may hold control characters; a message stays on one line.
std::string printable(const std::string& s) {
    // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 text, would
    // otherwise be negative and count as control characters.
    if (std::none_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return s;
    std::string out;
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            // Four characters and the terminator are needed, as when a newline becomes \x0a.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

// Joins the parts that are not empty, for example "scenes/a.json: object 'Bus/Door', field 'tag':
// expected a string".
std::string describe(const std::string& file, const std::string& object, const std::string& field,
                     const std::string& message) {
    std::string out = printable(file);
    if (!object.empty()) out += ": object '" + printable(object) + "'";
    if (!field.empty()) out += ", field '" + printable(field) + "'";
    return out + ": " + printable(message);
}

// Reads and parses a JSON file; on failure *error names the file and what is wrong with it.
std::shared_ptr<const JsonDocument> readJson(const std::string& path, const std::string& label,
                                             std::string* error) {
    // path is what gets opened and label is what messages call it, so the assets directory stays
    // out of messages about scenes and prefabs.
    auto doc = std::make_shared<JsonDocument>(JsonDocument::load(path));
    if (doc->ok()) return doc;
    *error = describe(label, "", "", doc->unreadable() ? doc->error() : "syntax error: " + doc->error());
    return nullptr;
}

// The objects of one file and the references waiting for all of them to exist.
class FileContext : public LoadContext {
public:
    explicit FileContext(std::string file) : file(std::move(file)) {}
    std::string file;
    Scene* scene = nullptr;
    std::string curObject;

    // The field being read, kept in pieces and joined only for a message: "components[2]",
    // "Type" or "Type.key".
    void setField(std::string_view name, int index = -1) {
        // Views are stored, not copies, which keeps the setting of a field cheap. The text passed
        // in must therefore stay alive until the field is changed or cleared.
        fieldName_ = name;
        fieldKey_ = {};
        fieldIndex_ = index;
    }
    void setField(std::string_view type, std::string_view key) {
        fieldName_ = type;
        fieldKey_ = key;
        fieldIndex_ = -1;
    }
    void clearField() { setField({}); }
    std::string field() const {
        std::string f(fieldName_);
        if (fieldIndex_ >= 0) f += "[" + std::to_string(fieldIndex_) + "]";
        if (!fieldKey_.empty()) f += "." + std::string(fieldKey_);
        return f;
    }

    // The field about to be set. `again` marks a component that an earlier entry of this file may
    // have set already (addressed by a prefab instance or an override): references of an earlier write
    // point into storage the later write replaced, so only the latest write's references are resolved.
    // A component made by the entry itself is new, so its writes need no count.
    void beginWrite(const Component* c, const FieldInfo* f, bool again) {
        writing_ = {c, f};
        // Counted writes start at 1, which keeps 0 for uncounted ones. If an instance sets a field
        // of a prefab's component and an override sets it again, the first gets 1 and the second
        // 2. The map then holds 2, and resolveAll skips the references deferred with 1.
        generation_ = again ? ++generations_[writing_] : 0;
    }

    GameObject* findObject(const std::string& path) override { return scene->findPath(path); }
    void defer(std::function<std::string()> fn) override {
        // Object and field names are copied now because the context will have moved on to other
        // objects by the time the function runs and may need them for its message.
        deferred_.push_back({curObject, field(), writing_, generation_, std::move(fn)});
    }

    // Must wait until the whole queue is built, since a reference may point to an object later in
    // the file. Stops at the first reference that fails.
    std::string resolveAll() {
        for (auto& d : deferred_) {
            // With no counted writes there is nothing to skip, so the lookup is avoided. A key
            // that is missing from the map was written once, by the entry that made the component,
            // and is resolved.
            if (!generations_.empty())
                if (auto it = generations_.find(d.key);
                    it != generations_.end() && it->second != d.generation)
                    continue;  // set again since
            std::string e = d.fn();
            if (!e.empty()) return describe(file, d.object, d.field, e);
        }
        deferred_.clear();
        return "";
    }
    std::string fail(const std::string& message) const { return describe(file, curObject, field(), message); }

private:
    using WriteKey = std::pair<const Component*, const FieldInfo*>;
    // One postponed reference, with the names for its message and the write it belongs to.
    struct Deferred {
        std::string object, field;
        WriteKey key;
        int generation;
        std::function<std::string()> fn;
    };
    std::vector<Deferred> deferred_;
    std::string_view fieldName_, fieldKey_;
    int fieldIndex_ = -1;
    WriteKey writing_{};
    int generation_ = 0;
    std::map<WriteKey, int> generations_;
};

// Keys outside this list are refused, so a misspelled key is reported instead of being ignored.
const char* const kObjectKeys[] = {"name",  "tag",        "active",   "position", "rotation",
                                   "scale", "components", "children", "prefab",   "overrides"};
// Leaves out children, prefab and overrides: an override changes an object the prefab already has
// and cannot extend the tree.
const char* const kOverrideKeys[] = {"name", "tag", "active", "position", "rotation", "scale", "components"};

template <size_t N>
bool allowedKey(std::string_view k, const char* const (&keys)[N]) {
    for (const char* a : keys)
        if (k == a) return true;
    return false;
}

std::string readVec3(const JsonValue& j, Vec3& out) {
    float f[3];
    auto e = detail::readFloats(f, 3, 3, j);
    if (e.empty()) out = {f[0], f[1], f[2]};
    return e;
}

// Name, tag, active flag and transform of an object spec.
std::string applyObjectProps(GameObject& obj, const JsonValue& spec, FileContext& ctx) {
    // Walks the keys that are present, so a prefab's object keeps its own values for the rest.
    // Keys such as components and children match no branch and are handled by the caller, which
    // has already refused unknown ones.
    for (JsonValue v : spec) {
        std::string_view key = v.key();
        ctx.setField(key);
        Vec3 vec;
        if (key == "name") {
            if (!v.isString()) return ctx.fail("expected a string");
            obj.name = v.asString();
        } else if (key == "tag") {
            if (!v.isString()) return ctx.fail("expected a string");
            obj.tag = v.asString();
        } else if (key == "active") {
            if (!v.isBool()) return ctx.fail("expected a bool");
            obj.setActive(v.asBool());
        } else if (key == "position") {
            if (auto e = readVec3(v, vec); !e.empty()) return ctx.fail(e);
            obj.transform().setLocalPosition(vec);
        } else if (key == "rotation") {
            if (auto e = readVec3(v, vec); !e.empty()) return ctx.fail(e);
            obj.transform().setLocalEulerAngles(vec);
        } else if (key == "scale") {
            if (auto e = readVec3(v, vec); !e.empty()) return ctx.fail(e);
            obj.transform().setLocalScale(vec);
        }
    }
    // Without this, a later message about the object would still name the last key read here.
    ctx.clearField();
    return "";
}

// Components of an object spec. Every entry adds a component, except with merge (a prefab's object,
// from its instance or an override): there the n-th entry of a type addresses the object's n-th
// component of that type, so that lists of several entries each land in their own component. An
// entry past the object's components of its type is refused; a type the object lacks is added.
std::string applyComponents(GameObject& obj, const JsonValue& list, FileContext& ctx, bool merge) {
    ctx.setField("components");
    if (!list.isArray()) return ctx.fail("expected an array of components");
    std::vector<std::pair<const TypeInfo*, size_t>> seen;  // entries so far, by type
    // Counted before the loop adds anything, so a later entry cannot address a component that an
    // earlier one has just added. Two entries of a type the object lacks thus give two new
    // components.
    size_t ownComponents = obj.components().size();        // those the file did not add here
    for (size_t i = 0; i < list.size(); ++i) {
        JsonValue cs = list[i];
        ctx.setField("components", int(i));
        if (!cs.isObject()) return ctx.fail("expected a component object");
        JsonValue typeValue = cs.find("type");
        if (!typeValue.isString()) return ctx.fail("a component needs a \"type\" string");
        std::string typeName(typeValue.asString());
        const TypeInfo* type = TypeRegistry::instance().find(typeName);
        // Passes the document's text and not typeName, since the context stores a view and
        // typeName ends with this turn of the loop.
        ctx.setField(typeValue.asString());
        if (!type) return ctx.fail("unknown component type '" + typeName + "'");
        Component* c = nullptr;
        if (merge) {
            size_t nth = 0;
            auto it = std::find_if(seen.begin(), seen.end(), [&](auto& p) { return p.first == type; });
            // The iterator is taken again after push_back, which may have moved the vector's
            // storage.
            if (it == seen.end()) seen.push_back({type, 0}), it = seen.end() - 1;
            nth = it->second++;
            size_t ofType = 0;
            // Finds the nth component of exactly this type; one of a derived type has another
            // TypeInfo and does not count. With two such components, entries one and two (nth 0
            // and 1) find theirs. A third has nth 2, leaves c null with ofType at 2, and is
            // refused below.
            for (size_t k = 0; k < ownComponents; ++k) {
                Component* existing = obj.components()[k].get();
                if (&existing->typeInfo() != type) continue;
                if (ofType++ == nth) c = existing;
            }
            if (!c && ofType > 0)
                return ctx.fail("entry " + std::to_string(nth + 1) + " of type " + typeName +
                                " has no component to address: the prefab's object has only " +
                                std::to_string(ofType) + " " + typeName + " component" +
                                (ofType == 1 ? "" : "s"));
        }
        // Recorded before a component may be created below, because afterwards c is set in both
        // cases and beginWrite could not tell them apart.
        bool addressed = c != nullptr;
        if (!c) {
            // create is empty for types that are abstract or have no default constructor.
            if (!type->create) return ctx.fail("component type '" + typeName + "' cannot be created");
            c = obj.addComponent(*type);
        }
        for (JsonValue v : cs) {
            std::string_view key = v.key();
            if (key == "type") continue;
            ctx.setField(typeValue.asString(), key);
            // Handled ahead of the type's field table, as it belongs to components in general; a
            // field registered under this name would not be reached from here.
            if (key == "enabled") {
                if (!v.isBool()) return ctx.fail("expected a bool");
                c->setEnabled(v.asBool());
                continue;
            }
            const FieldInfo* f = type->field(std::string(key));
            if (!f) return ctx.fail("unknown field of " + typeName);
            // Must come before set: a codec that defers a reference stores the current write key
            // and generation with it.
            ctx.beginWrite(c, f, addressed);
            std::string e = f->set(*c, v, ctx);
            if (!e.empty()) return ctx.fail(e);
        }
    }
    ctx.clearField();
    return "";
}

}  // namespace

// ---------------------------------------------------------------- events in scene data

std::string FieldCodec<Event>::read(Event& v, const JsonValue& j, LoadContext& ctx) {
    if (!j.isArray()) return "expected an array of calls";
    v.calls.clear();
    // Makes room for the calls up front, because the deferred functions hold pointers to them and
    // growing the vector later would move them.
    v.calls.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        JsonValue c = j[i];
        std::string where = "call " + std::to_string(i) + ": ";
        JsonValue target = c.find("target"), method = c.find("method"), component = c.find("component");
        if (!c.isObject() || !target.isString() || !method.isString())
            return where +
                   "expected {\"target\": path, \"component\": type, \"method\": name, \"arg\": value}";
        if (component.exists() && !component.isString())
            return where + "the component must be a registered type name (string)";
        BoundCall& call = v.calls[i];
        // Without a component the call goes to the object itself, which is marked by the name
        // "GameObject".
        call.component = component.exists() ? std::string(component.asString()) : "GameObject";
        call.method = method.asString();
        if (JsonValue a = c.find("arg"); a.exists()) {
            if (a.isBool())
                call.arg = {EventArg::Kind::Bool, 0, 0, "", a.asBool()};
            else if (a.isInteger()) {
                int n = 0;
                if (auto e = detail::readInt(n, a); !e.empty()) return where + "arg: " + e;
                // The number is stored in both forms, so 3 gives i = 3 and f = 3.0. When the
                // handler turns out to take a float, changing the kind is enough.
                call.arg = {EventArg::Kind::Int, n, float(n), "", false};
            } else if (a.isNumber())
                call.arg = {EventArg::Kind::Float, 0, a.asFloat(), "", false};
            else if (a.isString())
                call.arg = {EventArg::Kind::String, 0, 0, std::string(a.asString()), false};
            else
                return where + "arg must be a bool, number or string";
        }
        std::string path(target.asString());
        BoundCall* slot = &call;
        // The handler can be looked up only once the target object exists with its components, so
        // binding and checking are put off together. The prefix is captured so that the message
        // still names the call.
        ctx.defer([slot, path, where, &ctx]() -> std::string {
            GameObject* obj = ctx.findObject(path);
            if (!obj) return where + "dangling reference: no object at path '" + path + "'";
            slot->target = obj;
            // An integer literal may feed a float handler.
            if (slot->component != "GameObject") {
                // Follows each component's chain of base types, so a handler registered on a base
                // is found when the event names that base. Only an Int argument bound to a Float
                // handler is changed; other mismatches are left to the check below.
                for (auto& comp : obj->components())
                    for (const TypeInfo* t = &comp->typeInfo(); t; t = t->base())
                        if (t->name == slot->component)
                            if (const MethodInfo* m = t->method(slot->method))
                                if (m->arg == EventArg::Kind::Float && slot->arg.kind == EventArg::Kind::Int)
                                    slot->arg.kind = EventArg::Kind::Float;
            }
            // Runs after the change from Int to Float, so that the check sees the final kind.
            std::string e = validateBoundCall(*slot);
            return e.empty() ? e : where + e;
        });
    }
    return "";
}

// ---------------------------------------------------------------- builder

struct SceneBuilder::Impl {
    // Held by reference for building nested prefabs, so the loader must outlive the builder.
    SceneLoader& loader;
    // Shared with the prefab cache where there is one. Holding it keeps the document alive while
    // queued specs and field names are still in use.
    std::shared_ptr<const JsonDocument> doc;
    FileContext ctx;
    std::unique_ptr<Scene> scene;
    // An object waiting to be built. The parent pointer stays good because the parent is already
    // in the scene's tree, which owns it.
    struct Pending {
        JsonValue spec;
        GameObject* parent;  // null: a root
        int depth;           // 1 for a root
        int parentPath;      // index in paths, -1 for a root
    };
    std::deque<Pending> queue;
    // The path of every object built with children to come: each path is built once, from its parent's.
    std::vector<std::string> paths;
    int total = 0;
    int built = 0;

    Impl(SceneLoader& l, std::string file, std::shared_ptr<const JsonDocument> d, std::string name, int index)
        : loader(l),
          doc(std::move(d)),
          ctx(std::move(file)),
          scene(std::make_unique<Scene>(std::move(name), index)) {
        // A plain pointer to the scene owned above; lookups through the context work only until
        // the scene is dropped or taken.
        ctx.scene = scene.get();
    }

    // Checks the outer shape of the document and queues the roots; no object is built yet.
    std::string start() {
        JsonValue objects = doc->root().find("objects");
        if (!doc->root().isObject() || !objects.isArray())
            return describe(ctx.file, "", "", "expected {\"objects\": [...]}");
        for (JsonValue spec : objects) queue.push_back({spec, nullptr, 1, -1});
        total = countObjects(objects);
        return "";
    }

    // Objects in the tree under these specs, for the progress of a background load. The parser bounds
    // the nesting, but the walk keeps its own stack all the same.
    static int countObjects(const JsonValue& roots) {
        int n = 0;
        std::vector<JsonValue> stack;
        for (JsonValue r : roots) stack.push_back(r);
        while (!stack.empty()) {
            JsonValue spec = stack.back();
            stack.pop_back();
            // A prefab instance counts as one, whatever the prefab holds, which matches built
            // going up by one per queued spec. A root with two children gives 3.
            ++n;
            if (JsonValue kids = spec.find("children"); kids.isArray())
                for (JsonValue k : kids) stack.push_back(k);
        }
        return n;
    }

    // Builds one object with its components and overrides, then queues its children. Returns an
    // empty string or the finished error message.
    std::string buildOne(const Pending& p) {
        const JsonValue& spec = p.spec;
        // The queue carries an index because paths grows and may move its strings. For the same
        // reason this pointer must not be used after the push_back near the end.
        const std::string* parentPath = p.parentPath >= 0 ? &paths[size_t(p.parentPath)] : nullptr;
        auto pathWith = [&](std::string_view own) {
            return parentPath ? *parentPath + "/" + std::string(own) : std::string(own);
        };
        JsonValue nameValue = spec.find("name");
        std::string_view ownName = nameValue.isString() ? nameValue.asString() : std::string_view();
        ctx.curObject = pathWith(ownName);
        ctx.clearField();
        if (!spec.isObject()) return ctx.fail("expected an object");
        // Checks the keys before anything is created, so an unknown key is reported ahead of other
        // errors in the same spec.
        for (JsonValue v : spec)
            if (!allowedKey(v.key(), kObjectKeys)) {
                ctx.setField(v.key());
                return ctx.fail("unknown key of an object");
            }

        std::unique_ptr<GameObject> obj;
        JsonValue prefab = spec.find("prefab");
        bool fromPrefab = prefab.exists();
        if (fromPrefab) {
            ctx.setField("prefab");
            if (!prefab.isString()) return ctx.fail("expected a prefab name");
            std::string prefabName(prefab.asString());
            // Until it is built, an unnamed instance goes by its prefab's name in messages.
            if (ownName.empty()) ctx.curObject = pathWith(prefabName);
            std::string err;
            // Returns a complete tree whose own references are already resolved. What follows
            // changes that tree; it does not touch the cached document, so other instances are
            // unaffected.
            obj = loader.buildPrefab(prefabName, &err);
            if (!obj) return ctx.fail("cannot build the prefab: " + err);
            if (ownName.empty()) ctx.curObject = pathWith(obj->name);
        } else {
            obj = std::make_unique<GameObject>(ownName.empty() ? "GameObject" : std::string(ownName));
        }
        // Ownership moves to the parent or the scene next, so the rest of the method works through
        // this pointer.
        GameObject* raw = obj.get();
        if (p.parent) {
            p.parent->adoptChild(std::move(obj));
        } else {
            scene->addRoot(std::move(obj));
        }
        if (auto e = applyObjectProps(*raw, spec, ctx); !e.empty()) return e;
        // A prefab's object may already have components, so entries address those first; on a
        // plain object the entries are all additions.
        if (JsonValue comps = spec.find("components"); comps.exists())
            if (auto e = applyComponents(*raw, comps, ctx, fromPrefab); !e.empty()) return e;
        // Comes after the instance's own keys and components, so where both set the same field the
        // override wins.
        if (JsonValue ov = spec.find("overrides"); ov.exists()) {
            ctx.setField("overrides");
            if (!fromPrefab) return ctx.fail("overrides belong to a prefab instance");
            if (!ov.isObject()) return ctx.fail("expected an object of paths");
            std::string base = ctx.curObject;
            for (JsonValue o : ov) {
                std::string at(o.key());
                // Paths are relative to the instance and leave out its name; an empty path means
                // the instance itself.
                GameObject* target = at.empty() ? raw : raw->findPath(at);
                ctx.curObject = at.empty() ? base : base + "/" + at;
                ctx.setField("overrides");
                if (!target) return ctx.fail("the prefab has no object at this path");
                if (!o.isObject()) return ctx.fail("expected an object");
                ctx.clearField();
                for (JsonValue k : o)
                    if (!allowedKey(k.key(), kOverrideKeys)) {
                        ctx.setField(k.key());
                        return ctx.fail("unknown key of an override");
                    }
                if (auto e = applyObjectProps(*target, o, ctx); !e.empty()) return e;
                if (JsonValue comps = o.find("components"); comps.exists())
                    if (auto e = applyComponents(*target, comps, ctx, true); !e.empty()) return e;
            }
            // Restored so that errors about the children name the instance and not the last
            // overridden object.
            ctx.curObject = base;
        }
        if (JsonValue kids = spec.find("children"); kids.exists()) {
            ctx.setField("children");
            if (!kids.isArray()) return ctx.fail("expected an array of objects");
            // An empty list is accepted even at the limit. Depth is counted per file: a prefab's
            // builder starts again at 1.
            if (kids.size() > 0 && p.depth >= SceneLoader::kMaxDepth)
                return ctx.fail("objects nested deeper than " + std::to_string(SceneLoader::kMaxDepth));
            // The instance's own name may differ from the prefab entry's; children hang under the built object.
            paths.push_back(parentPath ? *parentPath + "/" + raw->name : raw->name);
            int mine = int(paths.size()) - 1;
            // Children go to the front, in order, so that the tree is built depth first.
            for (size_t i = kids.size(); i-- > 0;) queue.push_front({kids[i], raw, p.depth + 1, mine});
        }
        return "";
    }
};

SceneBuilder::SceneBuilder(SceneLoader& loader, std::string file, std::shared_ptr<const JsonDocument> doc,
                           std::string sceneName, int buildIndex)
    : impl_(
          std::make_unique<Impl>(loader, std::move(file), std::move(doc), std::move(sceneName), buildIndex)) {
    // A constructor returns nothing, so the error is kept; callers check failed() or let step
    // return false.
    error_ = impl_->start();
}

// Defined here because destroying the unique_ptr needs the complete Impl.
SceneBuilder::~SceneBuilder() = default;

// Builds up to maxObjects objects. True means no error so far, not that the scene is complete;
// finished() tells that. Once it has failed or finished, further calls change nothing.
bool SceneBuilder::step(int maxObjects) {
    if (failed()) return false;
    if (finished_) return true;
    try {
        for (int i = 0; i < maxObjects && !impl_->queue.empty(); ++i) {
            // Copied out before the pop, since buildOne pushes children onto the same queue while
            // it reads this entry.
            auto p = impl_->queue.front();
            impl_->queue.pop_front();
            error_ = impl_->buildOne(p);
            if (!error_.empty()) break;
            impl_->built++;
        }
        // References are resolved in the same call that empties the queue, in one go whatever
        // maxObjects is. A file with no objects finishes on its first step.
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
    // Keeps 1 for a finished build. With 3 of 12 objects built the result is 0.25; even with the
    // count complete it stays at 0.99 until the references are resolved.
    return std::min(0.99f, float(impl_->built) / float(impl_->total));
}

// Gives null before the build has finished and on a second call, since the first moves the scene
// out.
std::unique_ptr<Scene> SceneBuilder::take() { return finished_ ? std::move(impl_->scene) : nullptr; }

// ---------------------------------------------------------------- load operation

void SceneLoadOperation::advance() {
    // Does nothing once the operation is done or when it has no builder.
    if (done_ || !build_) return;
    if (!build_->finished()) {
        if (!build_->step(SceneLoader::kObjectsPerStep)) {
            log::error(build_->error());
            fail(build_->error());
            return;
        }
    }
    // The build covers the first nine tenths: half the objects give 0.45, and a finished build
    // gives 0.9, not 1.
    progress_ = 0.9f * build_->fraction();
}

// ---------------------------------------------------------------- loader

SceneLoader::SceneLoader(std::string assetsDir) : assetsDir_(std::move(assetsDir)) {}
SceneLoader::~SceneLoader() = default;

const std::vector<std::string>& SceneLoader::buildList() {
    if (buildListRead_) return buildList_;
    // Set before the file is read, so a missing or malformed list is logged once and then stays
    // empty instead of being read again on each call.
    buildListRead_ = true;
    std::string error;
    auto doc = readJson(assetsDir_ + "/scenes/build.json", "scenes/build.json", &error);
    if (!doc) {
        log::error(error);
        return buildList_;
    }
    JsonValue scenes = doc->root().find("scenes");
    if (!scenes.isArray()) {
        log::error(describe("scenes/build.json", "", "scenes", "expected {\"scenes\": [names...]}"));
        return buildList_;
    }
    // Entries that are not strings are skipped and take no index: ["A", 5, "B"] puts B at 1.
    for (JsonValue s : scenes)
        if (s.isString()) buildList_.emplace_back(s.asString());
    return buildList_;
}

// Returns the first match, or -1 for a scene outside the list, which can still be loaded by name.
int SceneLoader::buildIndexOf(const std::string& name) {
    auto& list = buildList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return int(i);
    return -1;
}

std::string SceneLoader::sceneNameAt(int index) {
    auto& list = buildList();
    // The sign is tested before the cast, which would turn -1 into a huge index. Out of range
    // gives an empty name.
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : "";
}

// Parses the file and prepares a builder without building any object; the caller drives it with
// step. The name becomes part of a path, so an empty one, or one with a slash or "..", is refused
// before a file is opened.
std::unique_ptr<SceneBuilder> SceneLoader::beginScene(const std::string& name, std::string* error) {
    std::string label = "scenes/" + name + ".json";
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
        *error = describe(label, "", "", "not a scene name");
        return nullptr;
    }
    auto doc = readJson(assetsDir_ + "/" + label, label, error);
    if (!doc) return nullptr;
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
    // The limit of 1 << 30 objects, about a thousand million, stands for "all of them", so one
    // call builds the scene and resolves its references.
    if (!b->step(1 << 30)) {
        r.error = b->error();
        return r;
    }
    r.scene = b->take();
    return r;
}

// Opens path as given, not under the assets directory, and uses it as the label in messages too.
// The scene name and build index come from the caller.
SceneLoader::Result SceneLoader::loadSceneFile(const std::string& path, const std::string& name,
                                               int buildIndex) {
    Result r;
    auto doc = readJson(path, path, &r.error);
    if (!doc) return r;
    SceneBuilder b(*this, path, std::move(doc), name, buildIndex);
    if (b.failed() || !b.step(1 << 30)) {
        r.error = b.error();
        return r;
    }
    r.scene = b.take();
    return r;
}

SceneLoader::Result SceneLoader::loadSceneText(std::string_view text, const std::string& label,
                                               const std::string& name) {
    Result r;
    auto doc = std::make_shared<JsonDocument>(JsonDocument::parse(text));
    if (!doc->ok()) {
        r.error = describe(label, "", "", "syntax error: " + doc->error());
        return r;
    }
    // A scene made from text gets -1 as its build index, the value buildIndexOf gives for a scene
    // outside the list.
    SceneBuilder b(*this, label, std::move(doc), name, -1);
    if (b.failed() || !b.step(1 << 30)) {
        r.error = b.error();
        return r;
    }
    r.scene = b.take();
    return r;
}

std::shared_ptr<const JsonDocument> SceneLoader::prefabJson(const std::string& name, std::string* error) {
    auto it = prefabs_.find(name);
    // Only documents that passed the checks below are cached, so a failed name is tried again on
    // the next call.
    if (it != prefabs_.end()) return it->second;
    std::string label = "prefabs/" + name + ".json";
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
        *error = describe(label, "", "", "not a prefab name");
        return nullptr;
    }
    auto doc = readJson(assetsDir_ + "/" + label, label, error);
    if (!doc) return nullptr;
    // Checked before caching because buildPrefab takes the first root without testing that there
    // is one.
    if (JsonValue objects = doc->root().find("objects"); !objects.isArray() || objects.size() != 1) {
        *error = describe(label, "", "", "a prefab holds exactly one root object: {\"objects\": [ {...} ]}");
        return nullptr;
    }
    return prefabs_[name] = std::move(doc);
}

std::unique_ptr<GameObject> SceneLoader::buildPrefab(const std::string& name, std::string* error) {
    std::string label = "prefabs/" + name + ".json";
    // A prefab that contains itself, directly or through others, would never finish building.
    if (std::find(prefabsBuilding_.begin(), prefabsBuilding_.end(), name) != prefabsBuilding_.end()) {
        *error = describe(label, "", "", "the prefab includes itself (" + name + ")");
        return nullptr;
    }
    auto doc = prefabJson(name, error);
    if (!doc) return nullptr;
    // The names in progress form a stack. If A includes B and B includes A, it holds A and B when
    // A is asked for again, and that request is refused.
    prefabsBuilding_.push_back(name);
    SceneBuilder b(*this, label, std::move(doc), name, -1);
    bool ok = !b.failed() && b.step(1 << 30);
    // Removed before the result is looked at, so a failed build leaves no name behind and siblings
    // may use the same prefab.
    prefabsBuilding_.pop_back();
    if (!ok) {
        *error = b.error();
        return nullptr;
    }
    auto scene = b.take();
    // The scene here is only a temporary holder; the root is taken out of it first, so that it
    // outlives the scene when this method returns.
    auto root = scene->releaseRoot(scene->roots().front().get());
    return root;
}

}  // namespace engine
