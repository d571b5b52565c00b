/*
 * Works out from its headers whether a device-independent bitmap can be drawn, and where its
 * palette and rows lie. The header fields are checked first, and the layout is computed only from
 * values that passed. The first failed check puts its text in problem and returns. A bad header
 * leaves the other fields at their defaults, while a failure in the later layout checks leaves
 * them filled in.
 */
#include "host/reader/bitmap_format.h"

#include "host/reader/bytes.h"

namespace host {
namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;
constexpr int kMaxSide = 16384;

}  // namespace

BitmapFormat readBitmapFormat(std::span<const std::uint8_t> dib, std::optional<std::size_t> pixelStart) {
    BitmapFormat out;
    if (dib.size() < kInfoHeaderSize) {
        out.problem = "shorter than a bitmap info header";
        return out;
    }
    // The size test above covers the fields read below, the last of which ends at byte 36, so a
    // short bitmap gives a problem text and not a LoadError.
    const Bytes header(dib, "", kBitmapArea);
    const auto headerSize = header.u32(0, "header size");
    const auto width = header.i32(4, "width");
    const auto height = header.i32(8, "height");
    const auto bits = header.u16(14, "bits per pixel");
    const auto compression = header.u32(16, "compression");
    const auto coloursUsed = header.u32(32, "colours used");
    if (headerSize < kInfoHeaderSize || headerSize > dib.size()) {
        out.problem = "bad info header size " + std::to_string(headerSize);
    } else if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) {
        out.problem = "bad size " + std::to_string(width) + " x " + std::to_string(height);
    } else if (bits != 24 && bits != 8) {
        out.problem = std::to_string(bits) + " bits per pixel (24 or 8 expected)";
    } else if (compression != kUncompressed) {
        out.problem = "compressed (type " + std::to_string(compression) + ")";
    } else if (bits == 8 && coloursUsed > 256) {
        out.problem = "palette of " + std::to_string(coloursUsed) + " colours";
    }
    if (!out.problem.empty()) return out;

    out.width = width;
    out.height = height < 0 ? -height : height;
    out.bottomUp = height > 0;
    out.bitsPerPixel = bits;
    out.paletteStart = headerSize;
    // With 8 bits per pixel, a count of 0 means the full 256 colours: after a 40-byte header the
    // rows then start at 40 + 4 * 256 = 1064.
    out.paletteSize = bits == 8 ? (coloursUsed != 0 ? coloursUsed : 256) : 0;
    out.pixelStart = headerSize + 4 * out.paletteSize;
    // Rounds the row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 units, so 16 bytes for 15 bytes of pixels.
    out.stride = (std::size_t(width) * bits + 31) / 32 * 4;
    if (pixelStart && *pixelStart < out.pixelStart) {
        out.problem = "rows at " + std::to_string(*pixelStart) + " overlap the headers and palette";
        return out;
    }
    out.pixelStart = pixelStart.value_or(out.pixelStart);
    // The start is tested first because the subtraction is unsigned and would wrap if the rows
    // began past the end.
    if (out.pixelStart > dib.size() || out.stride * std::size_t(out.height) > dib.size() - out.pixelStart)
        out.problem = "pixel data runs past the end of the resource (" + std::to_string(dib.size()) + " bytes)";
    return out;
}

}  // namespace host
