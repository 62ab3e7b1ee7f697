#include "platform/render/png_writer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <thread>

namespace engine {

bool writePng(const std::string& path, const ImageData& image, std::string* error) {
    if (image.empty()) {
        if (error) *error = "no pixels to write";
        return false;
    }
    // The surface only borrows the pixels; RGBA32 means the bytes R, G, B, A in memory on any endianness.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width, image.height,
                                           32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        if (error) *error = SDL_GetError();
        return false;
    }
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        if (error) *error = "cannot write '" + path + "': " + IMG_GetError();
        return false;
    }
    return true;
}

namespace {

ImageData toRgba(SDL_Surface* loaded, std::string* error) {
    ImageData out;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        if (error) *error = SDL_GetError();
        return out;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(size_t(out.width) * out.height * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.rgba[size_t(y) * out.width * 4],
                    static_cast<uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                    size_t(out.width) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

}  // namespace

ImageData readImageFile(const std::string& path, std::string* error) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        if (error) *error = "cannot read '" + path + "': " + IMG_GetError();
        return {};
    }
    return toRgba(loaded, error);
}

ImageData decodeImageBytes(const std::vector<unsigned char>& bytes, std::string* error) {
    return decodeImageBytes(bytes.data(), bytes.size(), error);
}

namespace {
// The thread that readied decoding; pictures may be decoded on any other.
std::atomic<std::thread::id> gDecodingMainThread{};

// SDL keeps its error text in storage of the calling thread and frees that storage only at the end of
// threads it started itself. A decoding thread of ours hands it back after each picture, or every
// broken picture would leave the error text behind when the thread ends.
struct ReleaseSdlThreadStorage {
    ~ReleaseSdlThreadStorage() {
        if (std::this_thread::get_id() != gDecodingMainThread.load()) SDL_TLSCleanup();
    }
};
}  // namespace

ImageData decodeImageBytes(const void* data, size_t size, std::string* error) {
    ReleaseSdlThreadStorage releaseAfterwards;
    if (size == 0) {
        if (error) *error = "no image data";
        return {};
    }
    if (size > size_t(INT_MAX)) {
        if (error) *error = "the image data is too long";
        return {};
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!loaded) {
        if (error) *error = std::string("cannot decode the image: ") + IMG_GetError();
        return {};
    }
    return toRgba(loaded, error);
}

void prepareImageDecoding() {
    static const bool ready = [] {
        gDecodingMainThread = std::this_thread::get_id();
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        return true;
    }();
    (void)ready;
}

}  // namespace engine
