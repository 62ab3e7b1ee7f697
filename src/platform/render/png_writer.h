#pragma once
// Saves an RGBA image as a PNG file (screenshots, texture previews).
#include <cstddef>
#include <string>
#include <vector>

#include "platform/render/textures.h"

namespace engine {

// Rows of `image` run top to bottom. On failure returns false and, when asked, the reason.
bool writePng(const std::string& path, const ImageData& image, std::string* error = nullptr);
// Reads a PNG (or any format SDL_image knows) into straight RGBA; an empty image on failure.
ImageData readImageFile(const std::string& path, std::string* error = nullptr);
// The same for an encoded image held in memory (a picture inside a model file).
ImageData decodeImageBytes(const std::vector<unsigned char>& bytes, std::string* error = nullptr);
ImageData decodeImageBytes(const void* data, size_t size, std::string* error = nullptr);
// Loads SDL_image's PNG and JPEG support now, on the calling thread, so that decodeImageBytes may then
// run on other threads without racing over that first load.
void prepareImageDecoding();

}  // namespace engine
