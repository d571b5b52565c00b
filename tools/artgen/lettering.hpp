#pragma once

#include <string_view>

#include "style.hpp"

// The smallest lettering of the panel: B612 Bold at this size has capitals 8 px tall, which read
// at 1:1 on an ordinary screen. Smaller lettering is refused.
inline constexpr double captionSize = 10.5;

// Lettering in B612 Bold, in the marking colour. `at` is the centre of the ink for Anchor::centre,
// or the middle of its left (right) edge for Anchor::left (Anchor::right).
enum class Anchor { centre, left, right };
void text(cairo_t* cr, std::string_view s, Point at, double size, Anchor anchor = Anchor::centre);

// The height of the ink of `s` at this font size.
double inkHeight(cairo_t* cr, std::string_view s, double size);

// The font size at which a digit's ink is `height` pixels tall.
double fontSizeForDigitHeight(cairo_t* cr, double height);
