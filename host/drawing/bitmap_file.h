// Bitmap files (.bmp), as panel backgrounds are: a file header saying where
// the rows start, then a device-independent bitmap decoded as gauge bitmaps
// are (24-bit, or 8-bit with a palette; rows bottom-up or top-down).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "host/drawing/image.h"

namespace host {

// Larger than any panel background (a 4096 x 2048 picture at 24 bits is 24 MiB).
inline constexpr std::uintmax_t kMaxBitmapFileSize = 32u << 20;

// A bitmap file's device-independent bitmap and where its rows start in it;
// throws LoadError naming `name` when the file header is not such a file's.
struct BitmapFileParts {
    std::span<const std::uint8_t> dib;
    std::size_t pixelStart = 0;
};
BitmapFileParts bitmapFileParts(std::span<const std::uint8_t> bytes, const std::string& name);

// Throws LoadError naming `name` when the bytes are not such a bitmap.
Image decodeBitmapFile(std::span<const std::uint8_t> bytes, const std::string& name);

// Throws LoadError naming the file when it is missing, unreadable, too large or not such a bitmap.
Image readBitmapFile(const std::filesystem::path& file);

}  // namespace host
