/*
 * Turns an uncompressed bitmap in memory into an Image, and finds a gauge's bitmap resource by
 * number to decode it the same way.
 */
#include "host/drawing/bitmap.h"

#include "host/reader/bitmap_format.h"
#include "host/reader/pe_file.h"
#include "host/reader/text.h"

namespace host {

Image decodeBitmap(std::span<const std::uint8_t> dib, const std::string& what, std::optional<std::size_t> pixelStart) {
    const BitmapFormat format = readBitmapFormat(dib, pixelStart);
    if (!format.problem.empty()) throw LoadError(what + ": " + format.problem);
    // Checked before the Image is made, so that an oversized header cannot ask for its memory.
    if (const std::string problem = pictureTooLarge(format.width, format.height); !problem.empty())
        throw LoadError(what + ": " + problem);

    // Palette entries and 24-bit pixels are stored blue, green, red.
    auto colour = [&](std::size_t at) { return Pixel{dib[at + 2], dib[at + 1], dib[at], 255}; };
    Image out(format.width, format.height);
    for (int row = 0; row < format.height; ++row) {
        const std::size_t start = format.pixelStart + format.stride * std::size_t(row);
        // In a bottom-up bitmap 4 rows high, stored row 0 goes to y = 3 and row 3 to y = 0.
        const int y = format.bottomUp ? format.height - 1 - row : row;
        for (int x = 0; x < format.width; ++x) {
            if (format.bitsPerPixel == 24) {
                out.at(x, y) = colour(start + 3 * std::size_t(x));
            } else {
                const std::uint8_t index = dib[start + std::size_t(x)];
                // An index past the palette would take its colour from bytes that are not palette
                // entries. Entries are four bytes long, so index 2 starts 8 bytes in.
                if (index >= format.paletteSize)
                    throw LoadError(what + ": colour index " + std::to_string(index) + " outside the palette");
                out.at(x, y) = colour(format.paletteStart + 4 * std::size_t(index));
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
