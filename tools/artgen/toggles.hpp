#pragma once

#include <cairo.h>

#include "image.hpp"
#include "fittings.hpp"

// A toggle switch: a ring bezel on the plate and a lever picture the host lays over it.
struct Toggle {
    double bezelInner, bezelOuter;
    LeverShape lever;
};

void drawMount(cairo_t* cr, Point at, const Toggle& toggle);

// The bezel on plain ground, as it lies under a lever bitmap whose mount is at `mount`.
Image mountBase(int width, int height, Colour ground, Point mount, const Toggle& toggle);

// A lever picture (direction -1 up, 1 down, 0 centred), blended over `base`.
Image leverPicture(const Image& base, Point mount, int direction, const Toggle& toggle);
