/*
 * Paints the shaded surfaces that gauges are built from. The shaded shapes share one routine: make
 * a gradient, lay a path, fill it, drop the gradient. Raised parts are brightest towards the top
 * left and hollows towards the lower right, which is what makes them read as raised or sunk.
 * roundedRect only lays a path and leaves the painting to its caller, and texturedGround computes
 * its pixels directly.
 */
#include "surfaces.hpp"

#include <algorithm>
#include <cmath>

void dialFace(cairo_t* cr, Point c, double r, Colour base) {
    // The outer circle is shifted by 0.25 r and has radius 1.25 r, so it just reaches the disc's
    // far lower right edge, where the sheen is darkest.
    cairo_pattern_t* sheen =
        cairo_pattern_create_radial(c.x - 0.3 * r, c.y - 0.35 * r, 0, c.x - 0.15 * r, c.y - 0.2 * r, 1.25 * r);
    addStop(sheen, 0, mix(base, rgb(255, 255, 255), 0.035));
    addStop(sheen, 1, dimmed(base, 0.8));
    cairo_arc(cr, c.x, c.y, r, 0, 2 * pi);
    cairo_set_source(cr, sheen);
    cairo_fill(cr);
    // The context holds its own reference to its source, so dropping this one is enough to avoid a
    // leak.
    cairo_pattern_destroy(sheen);
}

void bezelRing(cairo_t* cr, Point c, double rInner, double rOuter) {
    cairo_pattern_t* light = cairo_pattern_create_linear(c.x - rOuter, c.y - rOuter, c.x + rOuter, c.y + rOuter);
    addStop(light, 0, rgb(0x6a, 0x6a, 0x6a));
    addStop(light, 0.45, rgb(0x2a, 0x2a, 0x2a));
    addStop(light, 1, rgb(0x0c, 0x0c, 0x0c));
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, rOuter, 0, 2 * pi);
    // Running the inner circle the other way cancels the winding, so the fill leaves the middle
    // open.
    cairo_arc_negative(cr, c.x, c.y, rInner, 2 * pi, 0);
    cairo_set_source(cr, light);
    cairo_fill(cr);
    cairo_pattern_destroy(light);
    // The inner lip catches the light from the opposite side.
    cairo_pattern_t* lip = cairo_pattern_create_linear(c.x - rInner, c.y - rInner, c.x + rInner, c.y + rInner);
    addStop(lip, 0, rgb(0x05, 0x05, 0x05));
    addStop(lip, 1, rgb(0x50, 0x50, 0x50));
    cairo_set_line_width(cr, 1);
    // The 1 px line covers rInner to rInner + 1, so a recess of radius rInner painted afterwards
    // does not hide it.
    cairo_arc(cr, c.x, c.y, rInner + 0.5, 0, 2 * pi);
    cairo_set_source(cr, lip);
    cairo_stroke(cr);
    cairo_pattern_destroy(lip);
}

void recess(cairo_t* cr, Point c, double r) {
    // The bright point lies down and to the right of the centre, opposite to the screw head's.
    cairo_pattern_t* hole = cairo_pattern_create_radial(c.x + 0.25 * r, c.y + 0.25 * r, 0, c.x, c.y, r);
    addStop(hole, 0, rgb(0x1a, 0x1a, 0x1a));
    addStop(hole, 0.8, rgb(0x0e, 0x0e, 0x0e));
    addStop(hole, 1, rgb(0x04, 0x04, 0x04));
    cairo_arc(cr, c.x, c.y, r, 0, 2 * pi);
    cairo_set_source(cr, hole);
    cairo_fill(cr);
    cairo_pattern_destroy(hole);
}

void screw(cairo_t* cr, Point c, double r, double slotDegrees) {
    cairo_pattern_t* head = cairo_pattern_create_radial(c.x - 0.4 * r, c.y - 0.4 * r, 0, c.x, c.y, r);
    addStop(head, 0, rgb(0x8c, 0x8c, 0x88));
    addStop(head, 1, rgb(0x30, 0x30, 0x2e));
    cairo_arc(cr, c.x, c.y, r, 0, 2 * pi);
    cairo_set_source(cr, head);
    // The path is kept because the dark outline strokes the same circle.
    cairo_fill_preserve(cr);
    setColour(cr, rgb(0x0a, 0x0a, 0x0a));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // The y axis points down, so angles grow clockwise: 0 is a level slot, 90 an upright one.
    const double a = slotDegrees * pi / 180, d = 0.8 * r;
    cairo_move_to(cr, c.x - d * std::cos(a), c.y - d * std::sin(a));
    cairo_line_to(cr, c.x + d * std::cos(a), c.y + d * std::sin(a));
    // Small screws keep a slot at least 1 px wide: r = 3 would give 0.84, r = 5 gives 1.4.
    cairo_set_line_width(cr, std::max(1.0, 0.28 * r));
    setColour(cr, rgb(0x10, 0x10, 0x10));
    cairo_stroke(cr);
}

// Starts a new sub-path so that no line runs in from an earlier point. The four arcs go clockwise
// from the top right, and cairo joins them with the straight edges. r should not exceed half the
// shorter side.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void panelPlate(cairo_t* cr, double x, double y, double w, double h, Colour base, double cornerRadius) {
    cairo_pattern_t* light = cairo_pattern_create_linear(x, y, x + w * 0.6, y + h);
    addStop(light, 0, mix(base, rgb(255, 255, 255), 0.05));
    addStop(light, 1, dimmed(base, 0.85));
    roundedRect(cr, x, y, w, h, cornerRadius);
    cairo_set_source(cr, light);
    cairo_fill(cr);
    cairo_pattern_destroy(light);
    // The half-pixel inset puts the 1 px edge just inside the plate, and the radius shrinks with
    // it but stops at 0 for square corners.
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, std::max(0.0, cornerRadius - 0.5));
    setColour(cr, mix(base, rgb(255, 255, 255), 0.12));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void texturedGround(cairo_t* cr, int width, int height, Colour base) {
    cairo_surface_t* grain = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(grain);
    const int stride = cairo_image_surface_get_stride(grain);
    const Rgb b = toRgb(base);
    for (int y = 0; y < height; ++y) {
        // The stride is in bytes and may exceed the pixels' own width, so the row is found before
        // the cast.
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            // A fixed integer hash, so the grain is the same on every run.
            std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
            h = (h ^ (h >> 13)) * 1274126177u;
            // Gives -3 to 3. All three channels take the same step, so the grain changes
            // brightness and hardly the hue.
            const int d = int((h >> 16) % 7) - 3;
            const auto channel = [d](int v) { return std::uint32_t(std::clamp(v + d, 0, 255)); };
            row[x] = channel(b.r) << 16 | channel(b.g) << 8 | channel(b.b);
        }
    }
    // Cairo must be told that the pixels were changed behind its back before it uses the surface.
    cairo_surface_mark_dirty(grain);
    cairo_set_source_surface(cr, grain, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(grain);
}
