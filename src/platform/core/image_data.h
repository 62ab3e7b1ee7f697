#pragma once
// Pixels made or received at run time (a downloaded picture): straight RGBA, 8 bits a channel, rows
// top to bottom.
#include <cstdint>
#include <vector>

namespace engine {

struct ImageData {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    bool empty() const {
        return width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4;
    }
};

}  // namespace engine
