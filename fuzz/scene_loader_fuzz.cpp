// Any bytes as a scene file, beside the shipped prefabs (so that instances of the buses and their
// overrides are reachable): the loader builds the scene or refuses the file with one message.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/core/log.h"
#include "platform/core/scene_loader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::setStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz_support::scratchDir() + "/scene.json";
    fuzz_support::writeInput(path, data, size);
    engine::SceneLoader loader(STOPLINE_DEFAULT_ASSETS);
    auto r = loader.loadSceneFile(path, "Fuzz");
    fuzz_support::checkVerdict(r.scene != nullptr, r.error);
    return 0;
}
