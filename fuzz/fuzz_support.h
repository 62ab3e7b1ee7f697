#pragma once
// A scratch directory per fuzzing process, and writing an input into it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_support {

inline const std::string& scratchDir() {
    static const std::string dir = [] {
        std::string d =
            (std::filesystem::temp_directory_path() / ("stopline-fuzz-" + std::to_string(::getpid())))
                .string();
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline void writeInput(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// A loader's verdict is a scene or one message on one line, never both and never neither.
inline void checkVerdict(bool built, const std::string& error) {
    if (built == !error.empty()) std::abort();
    if (error.find('\n') != std::string::npos) std::abort();
}

}  // namespace fuzz_support
