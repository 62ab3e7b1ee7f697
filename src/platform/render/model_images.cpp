// Decoding a model's pictures needs the image library, so it lives with the renderer's backend; a
// program without a window reads models for their shapes only.
#include "platform/render/model.h"
#include "platform/render/png_writer.h"

namespace engine {

ImageData Model::decodeImage(int image, std::string* error) const {
    if (image < 0 || size_t(image) >= images_.size()) {
        if (error) *error = "no image " + std::to_string(image);
        return {};
    }
    std::string why;
    ImageData img = decodeImageBytes(images_[size_t(image)].encoded, &why);
    if (img.empty() && error) *error = "image " + std::to_string(image) + ": " + why;
    return img;
}

}  // namespace engine
