/*
 * Does arithmetic on colours held as fractions from 0 to 1 and hands them to cairo.
 */
#include "style.hpp"

#include <algorithm>
#include <cmath>

// t = 0 gives a and t = 1 gives b.
Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour dimmed(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }

Rgb toRgb(Colour c) {
    // Clamped before scaling, so a value outside 0 to 1 cannot wrap round in the byte.
    const auto byte = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return {byte(c.r), byte(c.g), byte(c.b)};
}

void setColour(cairo_t* cr, Colour c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void addStop(cairo_pattern_t* p, double offset, Colour c, double alpha) {
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}
