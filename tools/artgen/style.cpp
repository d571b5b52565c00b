#include "style.hpp"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour dimmed(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }

Rgb toRgb(Colour c) {
    const auto byte = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return {byte(c.r), byte(c.g), byte(c.b)};
}

void setColour(cairo_t* cr, Colour c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

namespace {

void addStop(cairo_pattern_t* p, double offset, Colour c, double alpha = 1) {
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}

// Loaded from the installed file by path, never through font matching, so no other face can
// silently stand in for it.
cairo_font_face_t* b612Bold() {
    static cairo_font_face_t* face = [] {
        const char* path = "/usr/share/fonts/opentype/b612/B612-Bold.otf";
        FT_Library library;
        FT_Face ftFace;
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, path, 0, &ftFace) != 0)
            throw std::runtime_error(std::string("cannot load the B612 font from ") + path +
                                     " (install fonts-b612)");
        return cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    }();
    return face;
}

void selectFont(cairo_t* cr, double size) {
    cairo_set_font_face(cr, b612Bold());
    cairo_set_font_size(cr, size);
    // Outlines without hinting: the same shapes whatever the local font configuration says.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

}  // namespace

void text(cairo_t* cr, std::string_view s, Point at, double size, Colour colour, Anchor anchor) {
    const std::string str(s);
    cairo_save(cr);
    selectFont(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, str.c_str(), &e);
    double x = at.x - e.x_bearing - e.width / 2;
    if (anchor == Anchor::left) x = at.x - e.x_bearing;
    if (anchor == Anchor::right) x = at.x - e.x_bearing - e.width;
    const double y = at.y - e.y_bearing - e.height / 2;
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, str.c_str());
    setColour(cr, colour);
    cairo_fill(cr);
    cairo_restore(cr);
}

double fontSizeForDigitHeight(cairo_t* cr, double height) {
    constexpr double probe = 100;
    cairo_save(cr);
    selectFont(cr, probe);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "0", &e);
    cairo_restore(cr);
    return probe * height / e.height;
}

void dialFace(cairo_t* cr, Point c, double r, Colour base) {
    cairo_pattern_t* sheen =
        cairo_pattern_create_radial(c.x - 0.3 * r, c.y - 0.35 * r, 0, c.x - 0.15 * r, c.y - 0.2 * r, 1.25 * r);
    addStop(sheen, 0, mix(base, rgb(255, 255, 255), 0.035));
    addStop(sheen, 1, dimmed(base, 0.8));
    cairo_arc(cr, c.x, c.y, r, 0, 2 * pi);
    cairo_set_source(cr, sheen);
    cairo_fill(cr);
    cairo_pattern_destroy(sheen);
}

void bezelRing(cairo_t* cr, Point c, double rInner, double rOuter) {
    cairo_pattern_t* light = cairo_pattern_create_linear(c.x - rOuter, c.y - rOuter, c.x + rOuter, c.y + rOuter);
    addStop(light, 0, rgb(0x6a, 0x6a, 0x6a));
    addStop(light, 0.45, rgb(0x2a, 0x2a, 0x2a));
    addStop(light, 1, rgb(0x0c, 0x0c, 0x0c));
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, rOuter, 0, 2 * pi);
    cairo_arc_negative(cr, c.x, c.y, rInner, 2 * pi, 0);
    cairo_set_source(cr, light);
    cairo_fill(cr);
    cairo_pattern_destroy(light);
    // The inner lip catches the light from the opposite side.
    cairo_pattern_t* lip = cairo_pattern_create_linear(c.x - rInner, c.y - rInner, c.x + rInner, c.y + rInner);
    addStop(lip, 0, rgb(0x05, 0x05, 0x05));
    addStop(lip, 1, rgb(0x50, 0x50, 0x50));
    cairo_set_line_width(cr, 1);
    cairo_arc(cr, c.x, c.y, rInner + 0.5, 0, 2 * pi);
    cairo_set_source(cr, lip);
    cairo_stroke(cr);
    cairo_pattern_destroy(lip);
}

void recess(cairo_t* cr, Point c, double r) {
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
    cairo_fill_preserve(cr);
    setColour(cr, rgb(0x0a, 0x0a, 0x0a));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    const double a = slotDegrees * pi / 180, d = 0.8 * r;
    cairo_move_to(cr, c.x - d * std::cos(a), c.y - d * std::sin(a));
    cairo_line_to(cr, c.x + d * std::cos(a), c.y + d * std::sin(a));
    cairo_set_line_width(cr, std::max(1.0, 0.28 * r));
    setColour(cr, rgb(0x10, 0x10, 0x10));
    cairo_stroke(cr);
}

void lamp(cairo_t* cr, Point c, double r, Colour hue, bool lit) {
    if (lit) {
        cairo_pattern_t* glow = cairo_pattern_create_radial(c.x, c.y, 0.8 * r, c.x, c.y, 1.45 * r);
        addStop(glow, 0, hue, 0.55);
        addStop(glow, 1, hue, 0);
        cairo_arc(cr, c.x, c.y, 1.45 * r, 0, 2 * pi);
        cairo_set_source(cr, glow);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
    cairo_pattern_t* lens = cairo_pattern_create_radial(c.x - 0.3 * r, c.y - 0.3 * r, 0, c.x, c.y, r);
    if (lit) {
        addStop(lens, 0, mix(hue, rgb(255, 255, 255), 0.7));
        addStop(lens, 0.45, mix(hue, rgb(255, 255, 255), 0.15));
        addStop(lens, 1, dimmed(hue, 0.85));
    } else {
        addStop(lens, 0, dimmed(hue, 0.34));
        addStop(lens, 1, dimmed(hue, 0.16));
    }
    cairo_arc(cr, c.x, c.y, r, 0, 2 * pi);
    cairo_set_source(cr, lens);
    cairo_fill(cr);
    cairo_pattern_destroy(lens);
    // A glint on the glass.
    cairo_save(cr);
    cairo_translate(cr, c.x - 0.35 * r, c.y - 0.4 * r);
    cairo_scale(cr, 0.38 * r, 0.24 * r);
    cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
    cairo_restore(cr);
    setColour(cr, rgb(255, 255, 255), lit ? 0.45 : 0.18);
    cairo_fill(cr);
}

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
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, std::max(0.0, cornerRadius - 0.5));
    setColour(cr, mix(base, rgb(255, 255, 255), 0.12));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void toggleLever(cairo_t* cr, Point base, int direction, const LeverShape& s) {
    // The bush: a polished nut the bat stands in.
    cairo_pattern_t* bush = cairo_pattern_create_radial(base.x - 0.35 * s.bushRadius, base.y - 0.35 * s.bushRadius,
                                                        0, base.x, base.y, s.bushRadius);
    addStop(bush, 0, rgb(0xc8, 0xc8, 0xc4));
    addStop(bush, 0.6, rgb(0x70, 0x70, 0x6c));
    addStop(bush, 1, rgb(0x34, 0x34, 0x32));
    cairo_arc(cr, base.x, base.y, s.bushRadius, 0, 2 * pi);
    cairo_set_source(cr, bush);
    cairo_fill(cr);
    cairo_pattern_destroy(bush);

    const Point tip{base.x, base.y + direction * s.length};
    if (direction != 0) {
        // The bat widens towards its ball, as a lever leaning out of the panel does.
        const double wb = s.baseWidth / 2, wt = 0.8 * s.tipRadius;
        cairo_move_to(cr, base.x - wb, base.y);
        cairo_line_to(cr, tip.x - wt, tip.y);
        cairo_line_to(cr, tip.x + wt, tip.y);
        cairo_line_to(cr, base.x + wb, base.y);
        cairo_close_path(cr);
        cairo_pattern_t* shaft = cairo_pattern_create_linear(base.x - s.tipRadius, 0, base.x + s.tipRadius, 0);
        addStop(shaft, 0, rgb(0x9a, 0x9a, 0x96));
        addStop(shaft, 0.35, rgb(0xee, 0xee, 0xea));
        addStop(shaft, 1, rgb(0x46, 0x46, 0x44));
        cairo_set_source(cr, shaft);
        cairo_fill(cr);
        cairo_pattern_destroy(shaft);
    }
    const double rt = direction == 0 ? s.tipRadius * 1.15 : s.tipRadius;
    cairo_pattern_t* ball = cairo_pattern_create_radial(tip.x - 0.35 * rt, tip.y - 0.35 * rt, 0, tip.x, tip.y, rt);
    addStop(ball, 0, rgb(0xff, 0xff, 0xfc));
    addStop(ball, 0.5, rgb(0xb4, 0xb4, 0xb0));
    addStop(ball, 1, rgb(0x50, 0x50, 0x4e));
    cairo_arc(cr, tip.x, tip.y, rt, 0, 2 * pi);
    cairo_set_source(cr, ball);
    cairo_fill(cr);
    cairo_pattern_destroy(ball);
}

void needleHub(cairo_t* cr, Point pivot, double r) {
    cairo_pattern_t* cap = cairo_pattern_create_radial(pivot.x - 0.35 * r, pivot.y - 0.35 * r, 0, pivot.x, pivot.y, r);
    addStop(cap, 0, rgb(0x5a, 0x5a, 0x5a));
    addStop(cap, 0.7, house::hub);
    addStop(cap, 1, rgb(0x10, 0x10, 0x10));
    cairo_arc(cr, pivot.x, pivot.y, r, 0, 2 * pi);
    cairo_set_source(cr, cap);
    cairo_fill(cr);
    cairo_pattern_destroy(cap);
}

void needle(cairo_t* cr, Point pivot, const NeedleShape& s, Colour body) {
    const double y = pivot.y;
    const double tailHalf = 0.8 * s.halfWidth;
    cairo_move_to(cr, s.tailX, y - tailHalf);
    cairo_line_to(cr, pivot.x, y - s.halfWidth);
    cairo_line_to(cr, s.tipX - s.pointLength, y - s.tipHalfWidth);
    cairo_line_to(cr, s.tipX, y);
    cairo_line_to(cr, s.tipX - s.pointLength, y + s.tipHalfWidth);
    cairo_line_to(cr, pivot.x, y + s.halfWidth);
    cairo_line_to(cr, s.tailX, y + tailHalf);
    cairo_close_path(cr);
    setColour(cr, body);
    cairo_fill(cr);
    needleHub(cr, pivot, s.hubRadius);
}

void texturedGround(cairo_t* cr, int width, int height, Colour base) {
    cairo_surface_t* grain = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(grain);
    const int stride = cairo_image_surface_get_stride(grain);
    const Rgb b = toRgb(base);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            // A fixed integer hash, so the grain is the same on every run.
            std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
            h = (h ^ (h >> 13)) * 1274126177u;
            const int d = int((h >> 16) % 7) - 3;
            const auto channel = [d](int v) { return std::uint32_t(std::clamp(v + d, 0, 255)); };
            row[x] = channel(b.r) << 16 | channel(b.g) << 8 | channel(b.b);
        }
    }
    cairo_surface_mark_dirty(grain);
    cairo_set_source_surface(cr, grain, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(grain);
}
