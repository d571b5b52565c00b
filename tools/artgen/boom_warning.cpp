// The refuelling boom warning: a green RETRACTED lamp above a red EXTENDED lamp.
#include "canvas.hpp"
#include "families.hpp"
#include "fittings.hpp"
#include "lettering.hpp"
#include "surfaces.hpp"

namespace {

constexpr int width = 156, height = 112;
constexpr double lens = 11, bezel = 15;
constexpr Point retracted{38, 48}, extended{38, 88};

Image face() {
    Canvas c(width, height);
    cairo_t* cr = c.cr();
    setColour(cr, house::placard);
    cairo_paint(cr);
    text(cr, "REFUELING BOOM", {width / 2.0, 12}, 11);
    for (Point p : {retracted, extended}) bezelRing(cr, p, lens, bezel);
    // The caption starts 7 pixels clear of the bezel, at x = 38 + 15 + 7 = 60.
    text(cr, "RETRACTED", {retracted.x + bezel + 7, retracted.y}, captionSize, Anchor::left);
    text(cr, "EXTENDED", {extended.x + bezel + 7, extended.y}, captionSize, Anchor::left);
    return c.opaque();
}

// boomOut switches the two lamps in opposition, so one picture always replaces both. The canvas
// has the size of the face, hence the zero offset into `under`.
Image lamps(const Image& under, bool boomOut) {
    Canvas c(width, height);
    lamp(c.cr(), retracted, lens, house::lampGreen, !boomOut);
    lamp(c.cr(), extended, lens, house::lampRed, boomOut);
    return c.overlay(under, 0, 0);
}

}  // namespace

void drawBoomWarning(const Output& out) {
    const GaugeArt art = out.gauge("vorn_boom_warning");
    // Drawn once and used for both lamp pictures, so their soft edges are blended over the same
    // pixels that are written as the background.
    const Image background = face();
    art.write24(0x100, background);
    art.write24(0x1100, lamps(background, false));
    art.write24(0x1101, lamps(background, true));
}
