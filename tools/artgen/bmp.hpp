#pragma once

#include <cstdint>
#include <vector>

#include "image.hpp"

// Windows bitmap files as the resource compiler takes them: file header, 40-byte info header,
// bottom-up rows padded to 4 bytes, no compression.
std::vector<std::uint8_t> encodeBmp(const Image& image);
std::vector<std::uint8_t> encodeBmp(const IndexedImage& image);
