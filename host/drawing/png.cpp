#include "host/drawing/png.h"

#include <png.h>

#include <stdexcept>
#include <vector>

#include "host/drawing/output_file.h"

namespace host {

std::vector<char> encodePng(const Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    static_assert(sizeof(Pixel) == 4);
    png_alloc_size_t size = 0;
    std::vector<char> bytes;
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) != 0) {
        bytes.resize(size);
        if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr) != 0) {
            bytes.resize(size);
            return bytes;
        }
    }
    const std::string reason = png.message;
    png_image_free(&png);
    throw std::runtime_error("cannot encode a " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                             " picture as PNG (" + reason + ")");
}

void writePng(const std::filesystem::path& file, const Image& image) {
    const std::vector<char> bytes = encodePng(image);
    writeFile(file, std::string_view(bytes.data(), bytes.size()));
}

}  // namespace host
