// The format of a bitmap resource as the host draws it: a device-independent
// bitmap (an info header, a palette for 8 bits per pixel, then the rows),
// uncompressed, of 24 or 8 bits per pixel, rows bottom-up or top-down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace host {

inline constexpr std::uint32_t kBitmapResource = 2;  // the resource type of bitmaps

struct BitmapFormat {
    std::string problem;  // why the host cannot draw it; empty when it can
    int width = 0, height = 0;
    bool bottomUp = false;  // rows stored bottom row first
    unsigned bitsPerPixel = 0;
    std::size_t paletteStart = 0, paletteSize = 0;  // palette entries are 4 bytes: blue, green, red, 0
    std::size_t pixelStart = 0, stride = 0;         // rows are padded to 4 bytes
};

// Reads the headers only; the pixel data is known to lie inside `dib` when there is no problem.
// The rows follow the palette unless `pixelStart` says where they are (a bitmap file does).
BitmapFormat readBitmapFormat(std::span<const std::uint8_t> dib, std::optional<std::size_t> pixelStart = std::nullopt);

}  // namespace host
