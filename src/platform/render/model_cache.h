#pragma once
// Model files are read once per process and shared by every object that shows them, so a town of a
// hundred trees parses the tree once. A file that failed is remembered too and not read again.
#include <memory>
#include <string>

#include "platform/render/model.h"

namespace engine {

struct ModelLoad {
    std::shared_ptr<const Model> model;  // null when the file could not be used
    std::string error;                   // why not
};

// `path` is a file path (the caller joins the assets folder). Safe to call from several threads.
ModelLoad loadModelCached(const std::string& path);
// Forgets every cached file (tests that rewrite a file under the same name).
void clearModelCache();
// A model file named relative to the assets folder, as scene data names it.
std::string modelFilePath(const std::string& assetsDir, const std::string& relative);

}  // namespace engine
