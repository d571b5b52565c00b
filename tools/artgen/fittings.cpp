/*
 * Paints lamps, toggle levers and needles onto a cairo context the caller supplies, as shapes
 * filled with gradients or a single colour. Parts are laid down from back to front, so a later
 * shape hides the joints of the earlier ones: the lens covers the middle of its glow, the ball the
 * end of its shaft, the hub the widest part of the needle. Nothing is kept between calls.
 */
#include "fittings.hpp"

#include <cmath>

void lamp(cairo_t* cr, Point c, double r, Colour hue, bool lit) {
    // The halo reaches 1.45 r, so a bitmap needs that much room round the centre: a lens of 8.5
    // spreads to 12.3 px, inside the 13 px half of a 26 px icon.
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
    // The path outlives the restore, already stretched to an ellipse, while the fill below works
    // in unscaled space again.
    cairo_restore(cr);
    setColour(cr, rgb(255, 255, 255), lit ? 0.45 : 0.18);
    cairo_fill(cr);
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

    // y grows downwards, so direction -1 puts the ball above the base; at 0 it sits on the bush
    // and there is no shaft to draw.
    const Point tip{base.x, base.y + direction * s.length};
    if (direction != 0) {
        // The bat widens towards its ball, as a lever leaning out of the panel does.
        const double wb = s.baseWidth / 2, wt = 0.8 * s.tipRadius;
        cairo_move_to(cr, base.x - wb, base.y);
        // wt is less than the ball's radius, so the shaft's far corners disappear under the ball.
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
    // Pointing at the viewer, the ball is drawn a little larger: 5.5 becomes 6.3, which still
    // shows the rim of a 7 px bush.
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

// The outline runs along the upper edge to the point and back along the lower one, mirrored about
// the pivot's row. It needs tailX <= pivot.x < tipX - pointLength, or the edges fold back; tailX
// equal to pivot.x leaves no tail. With tipX 136.5 and pointLength 7 the final narrowing starts at
// x 129.5.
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
