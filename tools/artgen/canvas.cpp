/*
 * Owns a cairo surface with its context and converts what was painted into an Image. opaque and
 * both overlays share flatten, each handing it a callback that returns the colour beneath a pixel,
 * or null to leave the pixel out. Flattening only reads the surface, so all drawing through cr
 * must come first.
 */
#include "canvas.hpp"

#include <stdexcept>

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
    // cairo passes a failed surface's error on to the context, so this one check covers both.
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo: cannot create a canvas");
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

namespace {

// Below this coverage an edge pixel is left out rather than drawn as a smudge of its matte.
constexpr int minimumCoverage = 24;

}  // namespace

template <typename Under>
Image Canvas::flatten(Under under) const {
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    Image out(width_, height_);
    for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < width_; ++x) {
            const std::uint32_t p = row[x];  // premultiplied ARGB
            const int a = int(p >> 24);
            const int r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff), b = int(p & 0xff);
            const Rgb* beneath = under(x, y, a);
            if (!beneath) continue;
            // The top colour is already multiplied by its alpha, so only the lower one is scaled;
            // 127 rounds to nearest. With a = 128, top 128 over low 100 gives 45467 / 255 = 178.
            const auto blend = [a](int top, int low) { return std::uint8_t((top * 255 + low * (255 - a) + 127) / 255); };
            Rgb c{blend(r, beneath->r), blend(g, beneath->g), blend(b, beneath->b)};
            out.at(x, y) = c == transparentBlack ? opaqueBlack : c;
        }
    }
    return out;
}

Image Canvas::opaque() const {
    const Rgb black = transparentBlack;
    return flatten([&](int, int, int) { return &black; });
}

Image Canvas::overlay(const Image& under, int left, int top) const {
    return flatten([&](int x, int y, int a) -> const Rgb* {
        if (a < minimumCoverage) return nullptr;
        // `under` must reach as far as this canvas does once shifted by (left, top).
        return &under.at(x + left, y + top);
    });
}

Image Canvas::overlay(Rgb matte) const {
    return flatten([&](int, int, int a) -> const Rgb* { return a < minimumCoverage ? nullptr : &matte; });
}
