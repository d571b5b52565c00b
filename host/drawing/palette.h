// A picture in at most 256 colours, as formats with a palette hold it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/drawing/image.h"

namespace host {

struct IndexedPicture {
    int width = 0, height = 0;
    std::vector<Pixel> palette;           // at most 256 colours
    std::vector<std::uint8_t> indices;    // width · height, row by row from the top
    std::optional<std::uint8_t> clear;    // the entry of the pixels that show nothing, if any
};

// Pixels of alpha 0 show nothing and share one entry; every other pixel, taken
// as opaque, gets the palette colour nearest its own, undithered, so each pixel
// is off by no more than the palette's error and a still area stays still from
// one picture to the next.
IndexedPicture quantize(const Image& picture);

}  // namespace host
