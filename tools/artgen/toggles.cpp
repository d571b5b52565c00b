/*
 * Builds switch pictures in two layers, the still mount and the lever over it, so one base can
 * serve several directions.
 */
#include "toggles.hpp"

#include "canvas.hpp"
#include "fittings.hpp"
#include "surfaces.hpp"

void drawMount(cairo_t* cr, Point at, const Toggle& toggle) {
    bezelRing(cr, at, toggle.bezelInner, toggle.bezelOuter);
    recess(cr, at, toggle.bezelInner);
}

Image mountBase(int width, int height, Colour ground, Point mount, const Toggle& toggle) {
    Canvas c(width, height);
    setColour(c.cr(), ground);
    cairo_paint(c.cr());
    drawMount(c.cr(), mount, toggle);
    return c.opaque();
}

// The picture takes the base's size. mount must be the point given to mountBase, or the lever
// stands outside its ring.
Image leverPicture(const Image& base, Point mount, int direction, const Toggle& toggle) {
    Canvas c(base.width, base.height);
    toggleLever(c.cr(), mount, direction, toggle.lever);
    return c.overlay(base, 0, 0);
}
