#pragma once

#include "style.hpp"

// Faces, bezels and plates.
void dialFace(cairo_t* cr, Point c, double r, Colour base = house::face);  // with a faint sheen
void bezelRing(cairo_t* cr, Point c, double rInner, double rOuter);
void recess(cairo_t* cr, Point c, double r);
void screw(cairo_t* cr, Point c, double r, double slotDegrees);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A plate with a soft top-left light and a hairline edge.
void panelPlate(cairo_t* cr, double x, double y, double w, double h, Colour base, double cornerRadius);
// A matte ground with a fine, fixed grain.
void texturedGround(cairo_t* cr, int width, int height, Colour base);
