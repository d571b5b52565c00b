#include "palette.hpp"

#include <libimagequant.h>
#include <omp.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct LiqDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};
template <typename T>
using LiqPtr = std::unique_ptr<T, LiqDeleter>;

void check(liq_error e, const char* what) {
    if (e != LIQ_OK) throw std::runtime_error(std::string("libimagequant: ") + what);
}

int distance(const Rgb& a, const Rgb& b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// Nearest palette entry that is not pure black (the fixed near-black guarantees one).
std::uint8_t nearestVisible(const std::vector<Rgb>& palette, int used, const Rgb& c) {
    int best = -1;
    for (int i = 1; i < used; ++i)
        if (palette[i] != transparentBlack && (best < 0 || distance(palette[i], c) < distance(palette[best], c)))
            best = i;
    return std::uint8_t(best);
}

}  // namespace

IndexedImage quantise(const Image& image) {
    // The quantiser sums floats across OpenMP threads; one thread keeps the sums, and so the
    // files, the same from run to run.
    omp_set_num_threads(1);

    std::vector<liq_color> rgba;
    rgba.reserve(image.pixels.size());
    for (const Rgb& p : image.pixels) rgba.push_back({p.r, p.g, p.b, 255});

    LiqPtr<liq_attr> attr(liq_attr_create());
    check(liq_set_max_colors(attr.get(), 256), "max colours");
    check(liq_set_speed(attr.get(), 1), "speed");
    LiqPtr<liq_image> liqImage(liq_image_create_rgba(attr.get(), rgba.data(), image.width, image.height, 0));
    if (!liqImage) throw std::runtime_error("libimagequant: image");
    check(liq_image_add_fixed_color(liqImage.get(), {0, 0, 0, 255}), "fixed black");
    check(liq_image_add_fixed_color(liqImage.get(), {1, 1, 1, 255}), "fixed near-black");
    liq_result* raw = nullptr;
    check(liq_image_quantize(liqImage.get(), attr.get(), &raw), "quantise");
    LiqPtr<liq_result> result(raw);
    check(liq_set_dithering_level(result.get(), 0.5f), "dithering");

    std::vector<std::uint8_t> remapped(image.pixels.size());
    check(liq_write_remapped_image(result.get(), liqImage.get(), remapped.data(), remapped.size()), "remap");
    const liq_palette* liqPalette = liq_get_palette(result.get());

    // Reorder so that black is entry 0.
    const int used = int(liqPalette->count);
    const auto isBlack = [](const liq_color& c) { return c.r == 0 && c.g == 0 && c.b == 0; };
    int black = -1;
    for (int i = 0; i < used && black < 0; ++i)
        if (isBlack(liqPalette->entries[i])) black = i;
    if (black < 0) throw std::runtime_error("palette lost pure black");
    std::vector<int> order{black};
    for (int i = 0; i < used; ++i)
        if (i != black) order.push_back(i);
    std::vector<std::uint8_t> newIndex(256, 0);
    IndexedImage out{image.width, image.height, std::vector<Rgb>(256, transparentBlack), {}};
    for (int i = 0; i < used; ++i) {
        const liq_color& c = liqPalette->entries[order[i]];
        out.palette[i] = {c.r, c.g, c.b};
        newIndex[order[i]] = std::uint8_t(i);
    }

    out.indices.resize(image.pixels.size());
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const Rgb& source = image.pixels[i];
        std::uint8_t index = newIndex[remapped[i]];
        if (source == transparentBlack) index = 0;
        else if (out.palette[index] == transparentBlack) index = nearestVisible(out.palette, used, source);
        out.indices[i] = index;
    }
    return out;
}
