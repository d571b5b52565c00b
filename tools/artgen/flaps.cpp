// The flaps position dial: a dark blue dial whose scale, UP to 50, fills its lower right quarter.
#include "canvas.hpp"
#include "dial.hpp"
#include "families.hpp"
#include "fittings.hpp"
#include "lettering.hpp"
#include "surfaces.hpp"

namespace {

constexpr int size = 302;
constexpr double faceRadius = 112, bezelRadius = 120, flangeRadius = 142;
constexpr Colour blueFace = rgb(0x17, 0x24, 0x40);

const Scale scale(150, 143, {{258, 144, 0}, {247, 192, 20}, {235, 217, 30}, {211, 236, 40}, {185, 249, 50}});

Image face() {
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    setColour(cr, house::panel);
    cairo_paint(cr);
    const Point centre = scale.centre();
    // The dial sits in a broad black flange, its rim catching a little light.
    cairo_arc(cr, centre.x, centre.y, flangeRadius, 0, 2 * pi);
    setColour(cr, house::placard);
    cairo_fill(cr);
    cairo_arc(cr, centre.x, centre.y, flangeRadius - 0.5, 0, 2 * pi);
    setColour(cr, mix(house::placard, rgb(255, 255, 255), 0.12));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    bezelRing(cr, centre, faceRadius, bezelRadius);
    dialFace(cr, centre, faceRadius, blueFace);
    for (double v : {0, 20, 30, 40, 50}) tick(cr, scale, v, {94, 110, 3, house::marking});
    const Point up = scale.at(0, 100);
    text(cr, "UP", {up.x - 4, up.y - 16}, 16);
    // The flaps stop only at the marked settings: 20 stands short of its tick, 50 past its tick,
    // where the needle at 20, 30 or 50 does not cross them.
    text(cr, "20", scale.beside(20, 82, -15), 16);
    text(cr, "50", scale.beside(50, 82, 15), 16);
    text(cr, "FLAPS", {centre.x - 56, centre.y}, 20);
    return c.opaque();
}

Image needleImage() {
    Canvas c(130, 21);
    const Point pivot{6.5, 9.5};
    needle(c.cr(), pivot, {.tipX = 117, .tailX = pivot.x, .hubRadius = 6, .halfWidth = 1.6,
                           .tipHalfWidth = 1.1, .pointLength = 6});
    return c.overlay(toRgb(blueFace));
}

}  // namespace

void drawFlapsGauge(const Output& out) {
    const GaugeArt art = out.gauge("PropOSKflaps");
    art.write8(0x1200, face());
    art.write8(0x1300, needleImage());
}
