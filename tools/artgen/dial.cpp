/*
 * Maps values to angles and points on a dial, and draws ticks, bands and figures from that
 * mapping. The constructor turns the table into angles once; at and beside build on angle, and the
 * drawing functions on at or angle, so a change there moves every marking together.
 */
#include "dial.hpp"

#include <cmath>
#include <stdexcept>

#include "lettering.hpp"

Scale::Scale(int posX, int posY, std::vector<ScalePoint> points) : centre_(pixelCentre(posX, posY)) {
    if (points.size() < 2) throw std::logic_error("a scale needs two points");
    for (const ScalePoint& p : points) {
        // atan2 stays within half a turn either way, so whole turns are added until the angles
        // rise: 165.5 degrees followed by -106.8 is stored as 253.2. Points must therefore be
        // listed clockwise.
        double a = std::atan2(double(p.py - posY), double(p.px - posX));
        while (!angles_.empty() && a < angles_.back()) a += 2 * pi;
        values_.push_back(p.value);
        angles_.push_back(a);
    }
}

double Scale::angle(double value) const {
    // The search stops at the last segment and starts at the first, which carries both on past the
    // table. Values must rise, and neighbours must differ because their difference is the divisor.
    std::size_t i = 1;
    while (i + 1 < values_.size() && value > values_[i]) ++i;
    const double t = (value - values_[i - 1]) / (values_[i] - values_[i - 1]);
    return angles_[i - 1] + t * (angles_[i] - angles_[i - 1]);
}

Point Scale::at(double value, double radius) const {
    const double a = angle(value);
    return {centre_.x + radius * std::cos(a), centre_.y + radius * std::sin(a)};
}

Point Scale::beside(double value, double radius, double side) const {
    const double a = angle(value);
    const Point p = at(value, radius);
    return {p.x - side * std::sin(a), p.y + side * std::cos(a)};
}

void tick(cairo_t* cr, const Scale& scale, double value, const TickStyle& style) {
    const Point a = scale.at(value, style.rInner), b = scale.at(value, style.rOuter);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_set_line_width(cr, style.width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    setColour(cr, style.colour);
    cairo_stroke(cr);
}

void ticks(cairo_t* cr, const Scale& scale, double from, double to, double step, const TickStyle& style) {
    // Counting whole steps keeps rounding from losing the last tick: 10 to 400 by 10 is 39 steps,
    // 40 ticks.
    const int count = int(std::lround((to - from) / step));
    for (int i = 0; i <= count; ++i) tick(cr, scale, from + i * step, style);
}

void rangeArc(cairo_t* cr, const Scale& scale, double from, double to, double rInner, double rOuter, Colour colour) {
    const Point c = scale.centre();
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, rOuter, scale.angle(from), scale.angle(to));
    // Runs back along the inner radius so that the two arcs enclose a band.
    cairo_arc_negative(cr, c.x, c.y, rInner, scale.angle(to), scale.angle(from));
    cairo_close_path(cr);
    setColour(cr, colour);
    cairo_fill(cr);
}

void scaleText(cairo_t* cr, const Scale& scale, double value, double radius, std::string_view s, double size) {
    text(cr, s, scale.at(value, radius), size);
}
