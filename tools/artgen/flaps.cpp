// The flaps position dial: a dark blue dial whose scale, UP to 50, fills its lower right quarter.
#include "canvas.hpp"
#include "dial.hpp"
#include "families.hpp"
#include "fittings.hpp"
#include "lettering.hpp"
#include "surfaces.hpp"

namespace {

constexpr int size = 302;
constexpr double faceRadius = 112, bezelRadius = 120;
constexpr Colour blueFace = rgb(0x17, 0x24, 0x40);

const Scale scale(150, 143, {{258, 144, 0}, {247, 192, 20}, {235, 217, 30}, {211, 236, 40}, {185, 249, 50}});

Image face() {
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    setColour(cr, house::placard);
    cairo_paint(cr);
    const Point centre = scale.centre();
    bezelRing(cr, centre, faceRadius, bezelRadius);
    dialFace(cr, centre, faceRadius, blueFace);
    for (double v : {0, 20, 30, 40, 50}) tick(cr, scale, v, {94, 110, 3, house::marking});
    const Point up = scale.at(0, 100);
    text(cr, "UP", {up.x - 4, up.y - 16}, 16);
    scaleText(cr, scale, 20, 78, "20", 16);
    scaleText(cr, scale, 50, 80, "50", 16);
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
