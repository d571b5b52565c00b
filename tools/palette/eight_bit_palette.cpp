/*
 * Reduces true-colour pixels to at most 256 colours with libimagequant, then rearranges the result
 * so that index 0 means pure black and nothing else. The library picks the palette and maps the
 * pixels; a second pass renumbers the entries and corrects pixels that landed on the wrong side of
 * the black rule. Any failure on the way is thrown, and the library's objects are released by
 * their owners.
 */
#include "eight_bit_palette.h"

#include <libimagequant.h>
#include <omp.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace palette {
namespace {

constexpr Colour kPureBlack{0, 0, 0};

// One overload for each library type lets a single deleter serve all the Owned pointers.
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

// Squared distance, enough for comparing; its largest value, 3 x 255 x 255 = 195075, fits an int.
int distance(const Colour& a, const Colour& b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// The nearest entry that is not pure black; the kept (1, 1, 1) means there is one.
std::uint8_t nearestVisible(const std::vector<Colour>& colours, int used, const Colour& colour) {
    // The search skips entry 0, the pure black one, and stops at used, since the filler after it
    // is black too. The first of equally near entries wins.
    int best = -1;
    for (int i = 1; i < used; ++i)
        if (colours[i] != kPureBlack && (best < 0 || distance(colours[i], colour) < distance(colours[best], colour)))
            best = i;
    return std::uint8_t(best);
}

}  // namespace

EightBit quantise(std::span<const Colour> pixels, int width, int height) {
    // The quantiser sums floats across threads; one thread gives the same palette, and so the same files, every time.
    omp_set_num_threads(1);
    std::vector<liq_color> rgba;
    rgba.reserve(pixels.size());
    for (const Colour& p : pixels) rgba.push_back({p.r, p.g, p.b, 255});

    const Owned<liq_attr> attributes(liq_attr_create());
    check(liq_set_max_colors(attributes.get(), 256), "colours");
    check(liq_set_speed(attributes.get(), 1), "speed");
    // The library reads width x height pixels from rgba, so the span must hold that many. It may
    // go on using the buffer, which is declared before the picture and therefore outlives it.
    const Owned<liq_image> picture(liq_image_create_rgba(attributes.get(), rgba.data(), width, height, 0));
    if (!picture) throw std::runtime_error("cannot make a palette for the picture");
    check(liq_image_add_fixed_color(picture.get(), {0, 0, 0, 255}), "pure black");
    check(liq_image_add_fixed_color(picture.get(), {1, 1, 1, 255}), "opaque black");
    liq_result* made = nullptr;
    check(liq_image_quantize(picture.get(), attributes.get(), &made), "quantising");
    const Owned<liq_result> result(made);
    check(liq_set_dithering_level(result.get(), 0.5f), "dithering");
    std::vector<std::uint8_t> remapped(pixels.size());
    check(liq_write_remapped_image(result.get(), picture.get(), remapped.data(), remapped.size()), "remapping");
    // Read after the remapping, which may still adjust the palette. The result owns it.
    const liq_palette* quantised = liq_get_palette(result.get());

    // Pure black first, the others after it in the quantiser's order.
    const int used = int(quantised->count);
    int black = 0;
    while (black < used && Colour{quantised->entries[black].r, quantised->entries[black].g,
                                  quantised->entries[black].b} != kPureBlack)
        ++black;
    if (black == used) throw std::runtime_error("cannot make a palette: pure black was lost");
    EightBit out{std::vector<Colour>(256, kPureBlack), {}};
    std::vector<std::uint8_t> newIndex(256, 0);
    // With black found at 5, entry 5 moves to 0, entries 0 to 4 move to 1 to 5, and 6 onwards stay
    // where they are.
    for (int i = 0, next = 1; i < used; ++i) {
        const int entry = i == black ? 0 : next++;
        const liq_color& c = quantised->entries[i];
        out.colours[std::size_t(entry)] = {c.r, c.g, c.b};
        newIndex[std::size_t(i)] = std::uint8_t(entry);
    }
    out.indices.resize(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        std::uint8_t index = newIndex[remapped[i]];
        // Dithering and rounding to near colours can cross the line either way, so the original
        // pixel decides: pure black is forced to 0, and any other pixel that got black is given
        // its nearest visible entry.
        if (pixels[i] == kPureBlack) index = 0;
        else if (out.colours[index] == kPureBlack) index = nearestVisible(out.colours, used, pixels[i]);
        out.indices[i] = index;
    }
    return out;
}

}  // namespace palette
