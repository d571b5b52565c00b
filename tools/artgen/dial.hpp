#pragma once

#include <cairo.h>

#include <string_view>
#include <vector>

#include "style.hpp"

// One point of a needle's scale table, in gauge pixels.
struct ScalePoint {
    int px, py;
    double value;
};

// A needle's scale as the host reads it: each point's angle about the turning point, and a
// value's angle interpolated linearly between neighbouring points. Beyond the table the end
// segments are carried on, so markings past the table's ends still lie where the dial goes on.
class Scale {
public:
    Scale(int posX, int posY, std::vector<ScalePoint> points);

    Point centre() const { return centre_; }
    double angle(double value) const;  // radians, clockwise from +x, as the screen's y runs down
    Point at(double value, double radius) const;
    // `at`, moved `side` pixels square to the value's direction, clockwise for a positive side:
    // where a figure stands beside its tick, clear of the needle that reads it.
    Point beside(double value, double radius, double side) const;

private:
    Point centre_;
    std::vector<double> values_;
    std::vector<double> angles_;  // unwrapped so that they rise with the value
};

struct TickStyle {
    double rInner, rOuter, width;
    Colour colour;
};

void tick(cairo_t* cr, const Scale& scale, double value, const TickStyle& style);
void ticks(cairo_t* cr, const Scale& scale, double from, double to, double step, const TickStyle& style);
void rangeArc(cairo_t* cr, const Scale& scale, double from, double to, double rInner, double rOuter, Colour colour);
void scaleText(cairo_t* cr, const Scale& scale, double value, double radius, std::string_view s, double size);
