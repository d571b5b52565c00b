// Bitmap resources of a loaded gauge, decoded to pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/drawing/image.h"

namespace host {

class PeFile;

// Decodes a device-independent bitmap as it lies in a bitmap resource (an info
// header, a palette for 8 bits per pixel, then the rows, unless `pixelStart`
// says where they are). Uncompressed 24-bit and 8-bit bitmaps, rows bottom-up
// or top-down. Throws LoadError naming `what`.
Image decodeBitmap(std::span<const std::uint8_t> dib, const std::string& what,
                   std::optional<std::size_t> pixelStart = std::nullopt);

// The bitmap resource with this number, in any language. Throws LoadError when
// the gauge has none.
Image loadBitmap(const PeFile& file, std::uint32_t id);

}  // namespace host
