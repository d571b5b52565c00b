#include "host/making/palette.h"

#include <libimagequant.h>
#include <omp.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace host::making {
namespace {

struct QuantiserDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, QuantiserDeleter>;

void check(liq_error error, const char* what) {
    if (error != LIQ_OK) throw std::runtime_error(std::string("cannot make a palette: ") + what);
}

int distance(const Pixel& a, const Pixel& b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// The nearest entry that is not pure black; the kept (1, 1, 1) means there is one.
std::uint8_t nearestVisible(const std::vector<Pixel>& palette, int used, const Pixel& colour) {
    int best = -1;
    for (int i = 1; i < used; ++i)
        if (!isTransparent(palette[i]) && (best < 0 || distance(palette[i], colour) < distance(palette[best], colour)))
            best = i;
    return std::uint8_t(best);
}

}  // namespace

IndexedPicture quantise(const Image& image) {
    // The quantiser sums floats across threads; one thread gives the same palette every time.
    omp_set_num_threads(1);
    std::vector<liq_color> rgba;
    rgba.reserve(image.pixels.size());
    for (const Pixel& p : image.pixels) rgba.push_back({p.r, p.g, p.b, 255});

    const Owned<liq_attr> attributes(liq_attr_create());
    check(liq_set_max_colors(attributes.get(), 256), "colours");
    check(liq_set_speed(attributes.get(), 1), "speed");
    const Owned<liq_image> picture(
        liq_image_create_rgba(attributes.get(), rgba.data(), image.width, image.height, 0));
    if (!picture) throw std::runtime_error("cannot make a palette for the picture");
    check(liq_image_add_fixed_color(picture.get(), {0, 0, 0, 255}), "pure black");
    check(liq_image_add_fixed_color(picture.get(), {1, 1, 1, 255}), "opaque black");
    liq_result* made = nullptr;
    check(liq_image_quantize(picture.get(), attributes.get(), &made), "quantising");
    const Owned<liq_result> result(made);
    check(liq_set_dithering_level(result.get(), 0.5f), "dithering");
    std::vector<std::uint8_t> remapped(image.pixels.size());
    check(liq_write_remapped_image(result.get(), picture.get(), remapped.data(), remapped.size()), "remapping");
    const liq_palette* palette = liq_get_palette(result.get());

    // Pure black first, the others after it in the quantiser's order.
    const int used = int(palette->count);
    int black = 0;
    while (black < used && !(palette->entries[black].r == 0 && palette->entries[black].g == 0 &&
                             palette->entries[black].b == 0))
        ++black;
    if (black == used) throw std::runtime_error("cannot make a palette: pure black was lost");
    IndexedPicture out{std::vector<Pixel>(256, Pixel{0, 0, 0, 255}), {}};
    std::vector<std::uint8_t> newIndex(256, 0);
    for (int i = 0, next = 1; i < used; ++i) {
        const int entry = i == black ? 0 : next++;
        const liq_color& c = palette->entries[i];
        out.palette[std::size_t(entry)] = {c.r, c.g, c.b, 255};
        newIndex[std::size_t(i)] = std::uint8_t(entry);
    }
    out.indices.resize(image.pixels.size());
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        std::uint8_t index = newIndex[remapped[i]];
        if (isTransparent(image.pixels[i])) index = 0;
        else if (isTransparent(out.palette[index])) index = nearestVisible(out.palette, used, image.pixels[i]);
        out.indices[i] = index;
    }
    return out;
}

}  // namespace host::making
