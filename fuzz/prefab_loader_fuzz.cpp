// Any bytes as a prefab, in an assets folder that also holds the shipped prefabs: built on its own,
// then instantiated twice by a scene (the second instance reuses the parsed prefab).
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "platform/core/log.h"
#include "platform/core/scene_loader.h"

namespace {

const std::string& assets() {
    static const std::string dir = [] {
        std::string d = fuzz_support::scratchDir() + "/assets";
        std::filesystem::create_directories(d + "/prefabs");
        std::filesystem::create_directories(d + "/scenes");
        for (auto& e : std::filesystem::directory_iterator(std::string(STOPLINE_DEFAULT_ASSETS) + "/prefabs"))
            std::filesystem::copy_file(e.path(), d + "/prefabs/" + e.path().filename().string());
        std::string scene = R"({"objects": [{"prefab": "Fuzz"}, {"prefab": "Fuzz", "name": "Second"}]})";
        fuzz_support::writeInput(d + "/scenes/Twice.json", reinterpret_cast<const uint8_t*>(scene.data()),
                                 scene.size());
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::setStderr(false);
    assets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::writeInput(assets() + "/prefabs/Fuzz.json", data, size);
    engine::SceneLoader loader(assets());
    std::string error;
    auto prefab = loader.buildPrefab("Fuzz", &error);
    fuzz_support::checkVerdict(prefab != nullptr, error);
    auto r = loader.loadScene("Twice");
    fuzz_support::checkVerdict(r.scene != nullptr, r.error);
    if ((prefab != nullptr) != (r.scene != nullptr)) std::abort();  // a prefab that builds, instantiates
    return 0;
}
