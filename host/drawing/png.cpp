#include "host/drawing/png.h"

#include <png.h>

#include <stdexcept>

namespace host {

void writePng(const std::filesystem::path& file, const Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    static_assert(sizeof(Pixel) == 4);
    if (png_image_write_to_file(&png, file.c_str(), 0, image.pixels.data(), 0, nullptr) == 0) {
        const std::string reason = png.message;
        png_image_free(&png);
        throw std::runtime_error(file.string() + ": cannot write PNG (" + reason + ")");
    }
}

}  // namespace host
