/*
 * Sets text as filled outlines of one font face, placed by the extents of its ink rather than by
 * baseline and advance. Drawing and measuring share the same font setup, so a size worked out from
 * a measured height fits the text drawn later.
 */
#include "lettering.hpp"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>
#include <string>

namespace {

// Loaded from the installed file by path, never through font matching, so no other face can
// silently stand in for it.
cairo_font_face_t* b612Bold() {
    // Runs on first use; a throw leaves the face unset, so the next call tries again. The cairo
    // face goes on using ftFace, which is therefore not released here.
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

void text(cairo_t* cr, std::string_view s, Point at, double size, Anchor anchor) {
    if (size < captionSize) throw std::logic_error("lettering below the caption size: " + std::string(s));
    const std::string str(s);
    // The save covers font and colour but not the path: a path the caller left pending would be
    // filled along with the letters.
    cairo_save(cr);
    selectFont(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, str.c_str(), &e);
    double x = at.x - e.x_bearing - e.width / 2;
    if (anchor == Anchor::left) x = at.x - e.x_bearing;
    if (anchor == Anchor::right) x = at.x - e.x_bearing - e.width;
    // y_bearing is negative for ink above the baseline: with bearing -8 and height 8, at.y 20
    // gives a baseline of 24 and ink from 16 to 24.
    const double y = at.y - e.y_bearing - e.height / 2;
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, str.c_str());
    setColour(cr, house::marking);
    cairo_fill(cr);
    cairo_restore(cr);
}

double inkHeight(cairo_t* cr, std::string_view s, double size) {
    const std::string str(s);
    cairo_save(cr);
    selectFont(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, str.c_str(), &e);
    cairo_restore(cr);
    return e.height;
}

// Without hinting, ink height grows in proportion to size, so one measurement is enough: a 0 that
// is 72 high at size 100 gives size 50 for 36 px.
double fontSizeForDigitHeight(cairo_t* cr, double height) {
    constexpr double probe = 100;
    return probe * height / inkHeight(cr, "0", probe);
}
