#pragma once

#include "style.hpp"

// The moving and lit parts: lamps, toggle levers, needles.

void lamp(cairo_t* cr, Point c, double r, Colour hue, bool lit);

// A toggle lever seen from the front: a mounting bush at `base` and a bat that leans towards
// `direction` (-1 up, +1 down, 0 straight at the viewer).
struct LeverShape {
    double length;     // base to the centre of the tip ball
    double baseWidth;  // of the bat where it leaves the bush
    double tipRadius;
    double bushRadius;
};
void toggleLever(cairo_t* cr, Point base, int direction, const LeverShape& shape);

// A needle lying along +x with its turning point at `pivot`.
struct NeedleShape {
    double tipX;          // x of the point
    double tailX;         // x where the tail behind the hub ends
    double hubRadius;
    double halfWidth;     // of the shaft at the hub
    double tipHalfWidth;  // of the shaft where it starts to narrow into the point
    double pointLength;
};
void needle(cairo_t* cr, Point pivot, const NeedleShape& shape, Colour body = house::needle);
void needleHub(cairo_t* cr, Point pivot, double r);
