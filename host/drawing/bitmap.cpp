#include "host/drawing/bitmap.h"

#include <cstring>

#include "host/reader/pe_file.h"
#include "host/reader/text.h"

namespace host {
namespace {

constexpr std::uint32_t kBitmapResource = 2;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;
constexpr int kMaxSide = 16384;

template <typename T>
T read(std::span<const std::uint8_t> bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

}  // namespace

Image decodeBitmap(std::span<const std::uint8_t> dib, const std::string& what) {
    auto fail = [&](const std::string& problem) { return LoadError(what + ": " + problem); };
    if (dib.size() < kInfoHeaderSize) throw fail("shorter than a bitmap info header");
    const auto headerSize = read<std::uint32_t>(dib, 0);
    const auto width = read<std::int32_t>(dib, 4);
    const auto height = read<std::int32_t>(dib, 8);
    const auto bits = read<std::uint16_t>(dib, 14);
    const auto compression = read<std::uint32_t>(dib, 16);
    const auto coloursUsed = read<std::uint32_t>(dib, 32);
    if (headerSize < kInfoHeaderSize || headerSize > dib.size())
        throw fail("bad info header size " + std::to_string(headerSize));
    if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide)
        throw fail("bad size " + std::to_string(width) + " x " + std::to_string(height));
    if (bits != 24 && bits != 8) throw fail(std::to_string(bits) + " bits per pixel (24 or 8 expected)");
    if (compression != kUncompressed) throw fail("compressed (type " + std::to_string(compression) + ")");

    const std::size_t paletteSize = bits == 8 ? (coloursUsed != 0 ? coloursUsed : 256) : 0;
    if (paletteSize > 256) throw fail("palette of " + std::to_string(paletteSize) + " colours");
    const std::size_t pixelStart = headerSize + 4 * paletteSize;
    const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
    const int rows = height < 0 ? -height : height;
    if (pixelStart + stride * std::size_t(rows) > dib.size())
        throw fail("pixel data runs past the end of the resource (" + std::to_string(dib.size()) + " bytes)");

    // Palette entries and 24-bit pixels are stored blue, green, red.
    auto colour = [&](std::size_t at) { return Pixel{dib[at + 2], dib[at + 1], dib[at], 255}; };
    Image out(width, rows);
    for (int row = 0; row < rows; ++row) {
        const std::size_t start = pixelStart + stride * std::size_t(row);
        const int y = height > 0 ? rows - 1 - row : row;  // positive height: bottom row first
        for (int x = 0; x < width; ++x) {
            if (bits == 24) {
                out.at(x, y) = colour(start + 3 * std::size_t(x));
            } else {
                const std::uint8_t index = dib[start + std::size_t(x)];
                if (index >= paletteSize) throw fail("colour index " + std::to_string(index) + " outside the palette");
                out.at(x, y) = colour(headerSize + 4 * std::size_t(index));
            }
        }
    }
    return out;
}

Image loadBitmap(const PeFile& file, std::uint32_t id) {
    const std::string what = file.name() + ": bitmap " + hex(id);
    for (const Resource& resource : file.resources())
        if (resource.type == kBitmapResource && resource.id == id) return decodeBitmap(resource.data, what);
    throw LoadError(what + " not found");
}

}  // namespace host
