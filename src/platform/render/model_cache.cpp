/*
 * Keeps one load result per path string in a process-wide map, guarded by one mutex. Two spellings
 * of the same file count as two entries.
 */
#include "platform/render/model_cache.h"

#include <map>
#include <mutex>

namespace engine {

namespace {

std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, ModelLoad, std::less<>>& cache() {
    static std::map<std::string, ModelLoad, std::less<>> c;
    return c;
}

}  // namespace

ModelLoad loadModelCached(const std::string& path) {
    // The lock is held through the load, so threads asking for the same new file parse it once,
    // while requests for other files wait.
    std::lock_guard<std::mutex> lock(cacheMutex());
    auto it = cache().find(path);
    if (it != cache().end()) return it->second;
    ModelLoad r;
    r.model = Model::load(path, &r.error);
    return cache().emplace(path, std::move(r)).first->second;
}

void clearModelCache() {
    std::lock_guard<std::mutex> lock(cacheMutex());
    // Models still held through a shared_ptr elsewhere stay alive.
    cache().clear();
}

std::string modelFilePath(const std::string& assetsDir, const std::string& relative) {
    if (assetsDir.empty() || (!relative.empty() && relative.front() == '/')) return relative;
    return assetsDir.back() == '/' ? assetsDir + relative : assetsDir + "/" + relative;
}

}  // namespace engine
