/*
 * Adapts the generator's pictures to the shared palette code: pixels are copied into its colour
 * type, and its result comes back as an IndexedImage.
 */
#include "palette.hpp"

#include "../palette/eight_bit_palette.h"

IndexedImage quantise(const Image& image) {
    std::vector<palette::Colour> pixels;
    pixels.reserve(image.pixels.size());
    for (const Rgb& p : image.pixels) pixels.push_back({p.r, p.g, p.b});
    palette::EightBit made = palette::quantise(pixels, image.width, image.height);
    IndexedImage out{image.width, image.height, {}, std::move(made.indices)};
    // Entries keep their order, because the indices refer to them by position.
    for (const palette::Colour& c : made.colours) out.palette.push_back({c.r, c.g, c.b});
    return out;
}
