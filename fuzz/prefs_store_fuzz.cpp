// Any bytes as the save file: the store opens it, or moves it aside and starts fresh, or says it cannot;
// whatever it opened can be read and written. (No explicit save: its full sync would make each input
// cost a disk flush.)
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::setStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = fuzz_support::scratchDir() + "/data";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/prefs.db";
    fuzz_support::writeInput(path, data, size);
    {
        auto opened = engine::PreferenceStore::open(path);
        if (!opened.store && opened.error.empty()) std::abort();
        if (opened.store) {
            for (auto& e : opened.store->entries()) (void)opened.store->getString(e.key);
            opened.store->setInt("Gold", 7);
            if (opened.store->getInt("Gold") != 7) std::abort();
        }
    }
    return 0;
}
