#pragma once

#include <cairo.h>

#include "image.hpp"

// A cairo drawing surface of one bitmap's size, transparent to begin with.
// Gauge pixel (x, y) covers the square from (x, y) to (x + 1, y + 1).
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // A background: every pixel is taken as it is painted (the root image is opaque).
    Image opaque() const;

    // An overlay the host draws over `under` (a picture of what lies beneath, placed so that
    // this canvas's (0, 0) falls on under's (left, top)). Unpainted pixels become transparent
    // black; painted ones are blended over what lies beneath and never come out pure black.
    Image overlay(const Image& under, int left, int top) const;

    // An overlay whose surroundings vary (needles, moving knobs): edges are blended over `matte`.
    Image overlay(Rgb matte) const;

private:
    template <typename Under>
    Image flatten(Under under) const;

    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};
