/*
 * Reduces a picture to a palette of at most 256 colours and one index per pixel. The picture is
 * walked twice in runs of equal pixels: first to count its opaque colours, then to write the
 * indices. Between the two walks libimagequant chooses the palette from the counts, and each
 * distinct colour is matched once to its nearest entry, so that the second walk only looks up and
 * fills. Pixels of alpha 0 stay out of the counts and get an entry of their own. A library step
 * that fails becomes a std::runtime_error giving the picture's size.
 */
#include "host/drawing/palette.h"

#include <libimagequant.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace host {
namespace {

// Fast enough for a panel's picture every frame, under emulation too, at a quality a person does not tell apart.
constexpr int kSpeed = 8;

// The library's free function is a template argument, so the deleter holds no state; unique_ptr
// does not call it on null, so a failed create needs no special case.
template <auto destroy>
struct Destroy {
    void operator()(auto* object) const { destroy(object); }
};
using Attributes = std::unique_ptr<liq_attr, Destroy<liq_attr_destroy>>;
using Histogram = std::unique_ptr<liq_histogram, Destroy<liq_histogram_destroy>>;
using Result = std::unique_ptr<liq_result, Destroy<liq_result_destroy>>;

std::uint32_t colourKey(const Pixel& p) { return std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b; }

// Compares squared distances in RGB, alpha ignored; at most 3 · 255² = 195075, well within int. On
// a tie the lower entry wins, which keeps the choice the same from call to call. Only the first
// `count` entries are candidates.
std::uint8_t nearest(const std::vector<Pixel>& palette, std::size_t count, const Pixel& p) {
    std::uint8_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < count; ++i) {
        const int dr = palette[i].r - p.r, dg = palette[i].g - p.g, db = palette[i].b - p.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = std::uint8_t(i);
        }
    }
    return best;
}

// Each pixel's entry in a table by colour, looked up once for a run of one colour: pictures of
// panels are mostly such runs, of a few thousand colours among millions of pixels.
template <typename Visit>
void eachRun(const Image& picture, Visit visit) {
    for (std::size_t i = 0; i < picture.pixels.size();) {
        std::size_t end = i + 1;
        while (end < picture.pixels.size() && picture.pixels[end] == picture.pixels[i]) ++end;
        visit(picture.pixels[i], i, end);
        i = end;
    }
}

[[noreturn]] void cannotQuantize(const Image& picture) {
    throw std::runtime_error("cannot reduce a " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                             " picture to 256 colours");
}

}  // namespace

IndexedPicture quantize(const Image& picture) {
    std::unordered_map<std::uint32_t, unsigned> counts;
    bool anyClear = false;
    eachRun(picture, [&](const Pixel& p, std::size_t begin, std::size_t end) {
        if (p.a == 0)
            anyClear = true;
        else
            counts[colourKey(p)] += unsigned(end - begin);
    });
    std::vector<liq_histogram_entry> entries;
    for (const auto& [key, count] : counts)
        entries.push_back({{std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key), 255}, count});

    // The clear entry is the palette's last, after the colours chosen for the others.
    const Attributes attributes(liq_attr_create());
    // With clear pixels present one entry is held back: 255 chosen colours and the clear one still
    // fit a one-byte index.
    if (attributes == nullptr || liq_set_speed(attributes.get(), kSpeed) != LIQ_OK ||
        liq_set_max_colors(attributes.get(), anyClear ? 255 : 256) != LIQ_OK)
        cannotQuantize(picture);
    const Histogram histogram(liq_histogram_create(attributes.get()));
    liq_result* chosen = nullptr;
    if (histogram == nullptr ||
        liq_histogram_add_colors(histogram.get(), attributes.get(), entries.data(), int(entries.size()), 0) != LIQ_OK ||
        liq_histogram_quantize(histogram.get(), attributes.get(), &chosen) != LIQ_OK)
        cannotQuantize(picture);
    const Result result(chosen);
    const liq_palette* palette = liq_get_palette(result.get());

    IndexedPicture out{picture.width, picture.height, {}, std::vector<std::uint8_t>(picture.pixels.size()), {}};
    for (unsigned i = 0; i < palette->count; ++i)
        out.palette.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b, 255});
    // Taken before the clear entry is added, so nearest() cannot give that entry to an opaque
    // pixel, not even to a black one.
    const std::size_t colours = out.palette.size();
    if (anyClear) {
        out.clear = std::uint8_t(colours);
        out.palette.push_back({});
    }
    std::unordered_map<std::uint32_t, std::uint8_t> entryOf;
    for (const auto& [key, count] : counts)
        entryOf[key] =
            nearest(out.palette, colours, {std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key)});
    // Both lookups rest on the first walk: a pixel of alpha 0 here had set anyClear, so out.clear
    // holds a value, and each other colour was counted and so has its entry.
    eachRun(picture, [&](const Pixel& p, std::size_t begin, std::size_t end) {
        std::fill(out.indices.begin() + std::ptrdiff_t(begin), out.indices.begin() + std::ptrdiff_t(end),
                  p.a == 0 ? *out.clear : entryOf.at(colourKey(p)));
    });
    return out;
}

}  // namespace host
