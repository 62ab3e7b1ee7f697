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
    // One loader for the run: the shipped prefabs are parsed once, as in the game.
    static engine::SceneLoader loader(STOPLINE_DEFAULT_ASSETS);
    auto r = loader.loadSceneText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json",
                                  "Fuzz");
    fuzz_support::checkVerdict(r.scene != nullptr, r.error);
    return 0;
}
