/*
 * Reads PNG and bitmap pictures and writes them out as bitmap files of 24 or 8 bits.
 * readPictureFile() loads the bytes and takes only the size from the headers; decodePicture()
 * later decodes those same bytes, and bitmapFile() encodes the result. An 8-bit bitmap carries its
 * own palette and indices along the way, so it can be written again without a new palette. Errors
 * of the bitmap reader are turned into std::runtime_error at the public functions.
 */
#include "host/making/pictures.h"

#include <png.h>

#include <algorithm>
#include <memory>
#include <span>
#include <stdexcept>
#include <tuple>

#include "host/drawing/bitmap_file.h"
#include "host/making/palette.h"
#include "host/reader/bitmap_format.h"
#include "host/reader/load_error.h"
#include "host/reader/text.h"
#include "host/reader/user_file.h"

namespace host::making {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dpi
// The darkest grey next to pure black, for pixels that must stay visible where pure black means
// transparent.
constexpr Pixel kOpaqueBlack{1, 1, 1, 255};

// The PNG read as far as its header; decodePng reads on.
png_image beginRead(const PictureBytes& picture) {
    png_image png{};
    // libpng checks the version before it reads, so it must be set first.
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, picture.bytes.data(), picture.bytes.size()) == 0)
        throw std::runtime_error(picture.name + ": not a PNG picture libpng reads (" + printable(png.message) + ")");
    return png;
}

SourcePicture decodePng(const PictureBytes& picture, bool overlay) {
    png_image png = beginRead(picture);
    // Frees libpng's state on each way out from here, including the throws below.
    const std::unique_ptr<png_image, void (*)(png_imagep)> finished(&png, png_image_free);
    // Taken before format is overwritten with RGBA, after which every picture would seem to have
    // alpha.
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Checked before the image is allocated, since the size comes straight from the file.
    if (const std::string problem = pictureTooLarge(png.width, png.height); !problem.empty())
        throw std::runtime_error(picture.name + ": " + problem);
    png.format = PNG_FORMAT_RGBA;
    Image image(int(png.width), int(png.height));
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0)
        throw std::runtime_error(picture.name + ": cannot read the PNG picture (" + printable(png.message) + ")");
    for (Pixel& pixel : image.pixels) {
        // In an overlay with alpha, a pixel of alpha 127 becomes pure black, hence transparent,
        // while a black one of alpha 128 becomes 1, 1, 1 and stays visible. Otherwise alpha is
        // simply dropped and the colours stay.
        if (overlay && alpha && pixel.a < 128) pixel = {0, 0, 0, 255};
        else if (overlay && alpha && isTransparent(pixel)) pixel = kOpaqueBlack;
        pixel.a = 255;
    }
    return {std::move(image), std::nullopt};
}

// An 8-bit file's palette, filled up to 256 colours, and its indices.
IndexedPicture indexedPicture(const BitmapFileParts& parts) {
    const std::span<const std::uint8_t> dib = parts.dib;
    const BitmapFormat format = readBitmapFormat(dib, parts.pixelStart);
    // All 256 entries start as opaque black, so an index beyond a short palette still has a
    // colour, and encode8() gets the full count it announces.
    IndexedPicture picture{format.width, format.height, std::vector<Pixel>(256, Pixel{0, 0, 0, 255}), {}, {}};
    for (std::size_t i = 0; i < format.paletteSize; ++i) {
        const std::size_t at = format.paletteStart + 4 * i;
        // The file stores blue, green, red and a spare byte.
        picture.palette[i] = {dib[at + 2], dib[at + 1], dib[at], 255};
    }
    picture.indices.resize(std::size_t(format.width) * std::size_t(format.height));
    for (int row = 0; row < format.height; ++row) {
        // In a bottom-up file of 10 rows, stored row 0 is picture row 9. Only width bytes are
        // copied, which leaves out the row's padding.
        const int y = format.bottomUp ? format.height - 1 - row : row;
        const auto start = dib.begin() + std::ptrdiff_t(format.pixelStart + format.stride * std::size_t(row));
        std::copy(start, start + format.width, picture.indices.begin() + std::ptrdiff_t(y) * format.width);
    }
    return picture;
}

std::span<const std::uint8_t> bytesOf(const PictureBytes& picture) {
    return {reinterpret_cast<const std::uint8_t*>(picture.bytes.data()), picture.bytes.size()};
}

SourcePicture decodeBmp(const PictureBytes& picture) {
    const std::span<const std::uint8_t> bytes = bytesOf(picture);
    SourcePicture decoded{decodeBitmapFile(bytes, picture.name), std::nullopt};
    // Decoded, so its headers are sound.
    const BitmapFileParts parts = bitmapFileParts(bytes, picture.name);
    if (readBitmapFormat(parts.dib, parts.pixelStart).bitsPerPixel == 8) decoded.indexed = indexedPicture(parts);
    return decoded;
}

// A bitmap file's size, from its headers.
std::pair<int, int> bmpSize(const PictureBytes& picture) {
    const BitmapFileParts parts = bitmapFileParts(bytesOf(picture), picture.name);
    const BitmapFormat format = readBitmapFormat(parts.dib, parts.pixelStart);
    if (!format.problem.empty()) throw LoadError(picture.name + ": " + format.problem);
    return {format.width, format.height};
}

// Low byte first, as bitmap files want it, whatever the machine's own order.
void put16(std::string& out, std::uint32_t value) {
    out += char(value & 0xff);
    out += char(value >> 8 & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// Rows are padded to whole groups of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
// 4 groups, so 16 bytes, one of them padding.
std::uint32_t rowStride(int width, unsigned bits) { return (std::uint32_t(width) * bits + 31) / 32 * 4; }

std::string headers(int width, int height, unsigned bits, std::uint32_t paletteEntries) {
    // With 256 palette entries the rows start at 14 + 40 + 1024 = 1078; with none, at 54.
    const std::uint32_t rowsAt = kFileHeaderSize + kInfoHeaderSize + paletteEntries * 4;
    const std::uint32_t rowsSize = rowStride(width, bits) * std::uint32_t(height);
    std::string out = "BM";
    put32(out, rowsAt + rowsSize);
    put32(out, 0);
    put32(out, rowsAt);
    put32(out, kInfoHeaderSize);
    put32(out, std::uint32_t(width));
    put32(out, std::uint32_t(height));  // positive: bottom-up
    put16(out, 1);
    put16(out, bits);
    put32(out, 0);  // uncompressed
    put32(out, rowsSize);
    put32(out, kPixelsPerMetre);
    put32(out, kPixelsPerMetre);
    put32(out, paletteEntries);
    put32(out, 0);
    return out;
}

void padRow(std::string& out, std::size_t rowStart, std::uint32_t stride) { out.resize(rowStart + stride, '\0'); }

std::string encode24(const Image& image) {
    std::string out = headers(image.width, image.height, 24, 0);
    // Last row first, to match the positive height in the headers.
    for (int y = image.height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (int x = 0; x < image.width; ++x) {
            const Pixel& p = image.at(x, y);
            out += {char(p.b), char(p.g), char(p.r)};
        }
        padRow(out, start, rowStride(image.width, 24));
    }
    return out;
}

std::string encode8(const IndexedPicture& picture) {
    std::string out = headers(picture.width, picture.height, 8, 256);
    // The headers place the rows after 256 entries, so the palette must hold exactly that many.
    for (const Pixel& c : picture.palette) out += {char(c.b), char(c.g), char(c.r), '\0'};
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        const auto row = picture.indices.begin() + std::ptrdiff_t(y) * picture.width;
        out.append(row, row + picture.width);
        padRow(out, start, rowStride(picture.width, 8));
    }
    return out;
}

}  // namespace

PictureBytes readPictureFile(const std::filesystem::path& file, std::string name) {
    // Only the extension decides, in either case of letters; anything but .png is read as a
    // bitmap.
    PictureBytes picture{std::move(name), {}, lowered(file.extension().string()) == ".png"};
    try {
        picture.bytes = readUserFile(file, "picture", kMaxBitmapFileSize);
    } catch (const UnreadableFile& unreadable) {
        throw std::runtime_error(picture.name + ": " + unreadable.problem);
    }
    if (picture.png) {
        png_image png = beginRead(picture);
        // Clamped so that a huge width cannot turn negative as an int.
        picture.width = int(std::min<png_uint_32>(png.width, 0x7fffffff));
        picture.height = int(std::min<png_uint_32>(png.height, 0x7fffffff));
        // Only the header was wanted; decodePng() starts again from the bytes.
        png_image_free(&png);
        return picture;
    }
    try {
        std::tie(picture.width, picture.height) = bmpSize(picture);
    } catch (const LoadError& error) {
        throw std::runtime_error(error.what());
    }
    return picture;
}

SourcePicture decodePicture(const PictureBytes& picture, bool overlay) {
    if (picture.png) return decodePng(picture, overlay);
    try {
        return decodeBmp(picture);
    } catch (const LoadError& error) {
        throw std::runtime_error(error.what());
    }
}

SourcePicture readPicture(const std::filesystem::path& file, bool overlay) {
    return decodePicture(readPictureFile(file, file.string()), overlay);
}

std::string bitmapFile(const SourcePicture& picture, unsigned depth) {
    const Image& image = picture.image;
    if (depth == 24) return encode24(image);
    // A file's own indices are preferred, which keeps its palette order. Any depth other than 24
    // ends here.
    return encode8(picture.indexed ? *picture.indexed : quantise(image));
}

}  // namespace host::making
