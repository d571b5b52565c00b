/*
 * Hands a picture to the shared palette maker and converts the result to this program's types.
 * Alpha is dropped on the way in, and the palette entries come back opaque.
 */
#include "host/making/palette.h"

#include "tools/palette/eight_bit_palette.h"

namespace host::making {

IndexedPicture quantise(const Image& image) {
    std::vector<palette::Colour> pixels;
    pixels.reserve(image.pixels.size());
    for (const Pixel& p : image.pixels) pixels.push_back({p.r, p.g, p.b});
    palette::EightBit made = palette::quantise(pixels, image.width, image.height);
    IndexedPicture out{image.width, image.height, {}, std::move(made.indices), {}};
    for (const palette::Colour& c : made.colours) out.palette.push_back({c.r, c.g, c.b, 255});
    return out;
}

}  // namespace host::making
