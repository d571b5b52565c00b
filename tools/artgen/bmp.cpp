/*
 * Turns a picture into a complete bitmap file in one byte vector. headers writes both headers and
 * reserves the whole file's size, then an encodeBmp overload appends its palette, if it has one,
 * and the rows from the last to the first. Everything is appended in file order, so the sizes and
 * offset written at the start must agree with the bytes added later.
 */
#include "bmp.hpp"

#include <stdexcept>

namespace {

// Low byte first, by shifts, so the result does not depend on the byte order of the machine
// running it.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

constexpr std::uint32_t fileHeaderSize = 14;
constexpr std::uint32_t infoHeaderSize = 40;
constexpr std::uint32_t pixelsPerMetre = 2835;  // 72 dpi

// Rounds a row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 gives 3
// words, so 12 bytes for 9 bytes of colour.
std::uint32_t rowStride(int width, int bitsPerPixel) {
    return (std::uint32_t(width) * bitsPerPixel + 31) / 32 * 4;
}

std::vector<std::uint8_t> headers(int width, int height, int bitsPerPixel, std::uint32_t paletteEntries) {
    // Palette entries take 4 bytes each: pixels start at 54 without a palette and at 14 + 40 +
    // 1024 = 1078 with 256 entries.
    const std::uint32_t dataOffset = fileHeaderSize + infoHeaderSize + paletteEntries * 4;
    const std::uint32_t dataSize = rowStride(width, bitsPerPixel) * std::uint32_t(height);
    std::vector<std::uint8_t> out;
    out.reserve(dataOffset + dataSize);
    out.push_back('B');
    out.push_back('M');
    put32(out, dataOffset + dataSize);
    put32(out, 0);
    put32(out, dataOffset);
    put32(out, infoHeaderSize);
    put32(out, std::uint32_t(width));
    put32(out, std::uint32_t(height));  // positive: bottom-up
    put16(out, 1);
    put16(out, std::uint32_t(bitsPerPixel));
    put32(out, 0);  // BI_RGB
    put32(out, dataSize);
    put32(out, pixelsPerMetre);
    put32(out, pixelsPerMetre);
    put32(out, paletteEntries);
    put32(out, 0);
    return out;
}

// Measured from the row's own start, because the 54 bytes of headers are not a multiple of 4.
void pad(std::vector<std::uint8_t>& out, std::size_t rowStart, std::uint32_t stride) {
    while (out.size() - rowStart < stride) out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> encodeBmp(const Image& image) {
    std::vector<std::uint8_t> out = headers(image.width, image.height, 24, 0);
    const std::uint32_t stride = rowStride(image.width, 24);
    for (int y = image.height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.at(x, y);
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        pad(out, start, stride);
    }
    return out;
}

std::vector<std::uint8_t> encodeBmp(const IndexedImage& image) {
    // The headers below announce 256 entries, so a palette of another size would shift the pixels
    // away from the stated offset.
    if (image.palette.size() != 256) throw std::logic_error("an 8-bit bitmap needs a 256-entry palette");
    std::vector<std::uint8_t> out = headers(image.width, image.height, 8, 256);
    for (const Rgb& c : image.palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    const std::uint32_t stride = rowStride(image.width, 8);
    for (int y = image.height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        const std::size_t row = std::size_t(y) * image.width;
        out.insert(out.end(), image.indices.begin() + row, image.indices.begin() + row + image.width);
        pad(out, start, stride);
    }
    return out;
}
