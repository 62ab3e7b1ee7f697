#pragma once
// Scenes and prefabs as data: JSON files under assets/scenes and assets/prefabs.
//
//   { "objects": [ { "name": "Canvas", "tag": "", "active": true,
//                    "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1],
//                    "components": [ { "type": "Canvas", "enabled": true, "field": value, ... } ],
//                    "children": [ ... ] },
//                  { "prefab": "golf", "name": "Bus", "position": [...],
//                    "components": [ { "type": "MaterialLoader", "currentMaterialIndex": 2 } ],
//                    "overrides": { "Colliders": { "active": false } } } ] }
//
// References are paths of object names from a root of the same file ("Canvas/Panel/Text"). A bad
// file fails the whole load with one message naming the file, the object path and the field; nothing
// of a failed load ever reaches the engine. Objects nest at most kMaxDepth deep; a name given twice
// in one JSON object is a fault of the file.
//
// On a prefab instance (and in its overrides) the n-th component entry of a type addresses the n-th
// component of that type the prefab's object has; an entry past them is refused, and a type the
// object lacks is added.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/json_document.h"
#include "platform/core/object.h"
#include "platform/core/task.h"
#include "platform/core/type_registry.h"

namespace engine {

class Engine;
class SceneBuilder;

class SceneLoader {
public:
    explicit SceneLoader(std::string assetsDir);
    ~SceneLoader();

    const std::string& assetsDir() const { return assetsDir_; }
    // The build list (scenes/build.json): scene names in list order.
    const std::vector<std::string>& buildList();
    int buildIndexOf(const std::string& name);
    std::string sceneNameAt(int index);  // empty when out of range

    struct Result {
        std::unique_ptr<Scene> scene;
        std::string error;
    };
    // Loads and builds a whole scene now.
    Result loadScene(const std::string& name);
    // Builds a scene from a file outside the assets (tests, tools).
    Result loadSceneFile(const std::string& path, const std::string& name, int buildIndex = -1);
    // Builds a scene from text; label stands for the file in messages.
    Result loadSceneText(std::string_view text, const std::string& label, const std::string& name);
    // Builds a detached copy of a prefab; null and *error on failure.
    std::unique_ptr<GameObject> buildPrefab(const std::string& name, std::string* error);
    // Starts a build that proceeds a few objects at a time; null and *error when the file is unusable.
    std::unique_ptr<SceneBuilder> beginScene(const std::string& name, std::string* error);
    // Number of objects a builder makes per step (per frame in a background load).
    static constexpr int kObjectsPerStep = 48;
    // Deepest nesting of objects in one file (a root is at depth 1); a deeper file is refused.
    static constexpr int kMaxDepth = 256;

private:
    friend class SceneBuilder;
    std::shared_ptr<const JsonDocument> prefabJson(const std::string& name, std::string* error);
    std::string assetsDir_;
    std::vector<std::string> buildList_;
    bool buildListRead_ = false;
    std::map<std::string, std::shared_ptr<const JsonDocument>> prefabs_;  // parsed once, shared by builds
    std::vector<std::string> prefabsBuilding_;  // prefabs whose build is under way, outermost first
};

// One scene build in progress.
class SceneBuilder {
public:
    SceneBuilder(SceneLoader& loader, std::string file, std::shared_ptr<const JsonDocument> doc,
                 std::string sceneName, int buildIndex);
    ~SceneBuilder();
    // Builds up to maxObjects more objects; at the end resolves references. False once failed.
    bool step(int maxObjects);
    bool finished() const { return finished_; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Share of the work done, 0..1.
    float fraction() const;
    std::unique_ptr<Scene> take();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool finished_ = false;
    std::string error_;
};

// A background scene load, polled by the code that started it.
class SceneLoadOperation {
public:
    explicit SceneLoadOperation(std::string sceneName) : sceneName_(std::move(sceneName)) {}
    // 0..0.9 while loading; stays at 0.9 while activation is held back; 1 once switched.
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation() const { return allow_; }
    void setAllowSceneActivation(bool on) { allow_ = on; }
    const std::string& sceneName() const { return sceneName_; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

private:
    friend class Engine;
    void advance();
    bool readyToActivate() const { return build_ && build_->finished() && allow_ && !done_ && !failed(); }
    std::unique_ptr<Scene> takeScene() { return build_->take(); }
    void markDone() {
        progress_ = 1.0f;
        done_ = true;
    }
    void fail(const std::string& e) {
        error_ = e;
        done_ = true;
    }
    std::string sceneName_;
    std::unique_ptr<SceneBuilder> build_;
    float progress_ = 0;
    bool allow_ = true;
    bool done_ = false;
    std::string error_;
};

// Lets a task wait for a background load: `co_await engine().loadSceneAsync("Garage");` resumes in the
// frame after the switch (or the failure). A load held back by setAllowSceneActivation(false) never ends.
inline WaitUntil operator co_await(std::shared_ptr<SceneLoadOperation> op) {
    return WaitUntil{[op = std::move(op)] { return op->isDone(); }};
}

}  // namespace engine
