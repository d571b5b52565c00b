#pragma once

#include <string_view>

#include "style.hpp"

// Lettering in B612 Bold. `at` is the centre of the ink for Anchor::centre, or the middle of its
// left (right) edge for Anchor::left (Anchor::right).
enum class Anchor { centre, left, right };
void text(cairo_t* cr, std::string_view s, Point at, double size, Colour colour = house::marking,
          Anchor anchor = Anchor::centre);

// The height of the ink of `s` at this font size.
double inkHeight(cairo_t* cr, std::string_view s, double size);

// The font size at which a digit's ink is `height` pixels tall.
double fontSizeForDigitHeight(cairo_t* cr, double height);
