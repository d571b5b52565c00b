/*
 * Turns pictures into PNG bytes and PNG files into pictures through libpng. Writing encodes the
 * whole picture in memory before writeFile touches the disk; reading loads the whole file, then
 * decodes it with libpng's simplified interface. libpng's errors, a jump on one side and a return
 * value on the other, both leave here as std::runtime_error.
 */
#include "host/drawing/png.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

#include "host/drawing/output_file.h"
#include "host/reader/user_file.h"

namespace host {
namespace {

// libpng calls this with each piece of output; the pointer is the vector handed to
// png_set_write_fn.
void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<char>*>(png_get_io_ptr(png));
    out->insert(out->end(), reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + length);
}

}  // namespace

std::vector<char> encodePng(const Image& image, PngSpeed speed) {
    static_assert(sizeof(Pixel) == 4);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<char> bytes;
    // libpng reports its errors by jumping back here; nothing below owns memory that a jump would leak
    // except what png_destroy_write_struct frees.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        // png and info were set before setjmp and stay unchanged until they are destroyed, so both
        // still hold their values after a jump.
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot encode a " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                                 " picture as PNG");
    }
    png_set_write_fn(png, &bytes, append, nullptr);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Sub stores each byte's difference from the pixel to its left. Fixing one filter spares
    // libpng from trying several on each row.
    if (speed == PngSpeed::Fast) {
        png_set_compression_level(png, Z_BEST_SPEED);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    }
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(&image.pixels[std::size_t(y) * std::size_t(image.width)]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

void writePng(const std::filesystem::path& file, const Image& image) {
    const std::vector<char> bytes = encodePng(image, PngSpeed::Small);
    writeFile(file, std::string_view(bytes.data(), bytes.size()));
}

Image readPng(const std::filesystem::path& file) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // Returns the exception for the caller to throw. `why` is already a string of its own when
    // png, which holds the message, is freed.
    auto fail = [&](const std::string& why) {
        png_image_free(&png);
        return std::runtime_error(file.string() + ": cannot read as PNG: " + why);
    };
    const std::string bytes = readUserFile(file, "picture", kMaxPictureBytes);
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) throw fail(png.message);
    // The size is known from the header alone, so a picture too large is refused before memory for
    // its pixels is taken.
    if (const std::string problem = pictureTooLarge(png.width, png.height); !problem.empty()) throw fail(problem);
    png.format = PNG_FORMAT_RGBA;
    Image image(int(png.width), int(png.height));
    // A row stride of 0 means rows packed without gaps, as Image keeps them.
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) throw fail(png.message);
    return image;
}

}  // namespace host
