// The fuel quantity dials: EMPTY to FULL over the top of a hub near the bottom of the plate.
// Two plates (left and right tank) serve four gauges; all four share the pointer.
#include "canvas.hpp"
#include "dial.hpp"
#include "families.hpp"
#include "fittings.hpp"
#include "lettering.hpp"
#include "surfaces.hpp"

namespace {

constexpr int size = 302;
constexpr Point plateCentre{151, 151};
constexpr double faceRadius = 140, bezelRadius = 149;

const Scale scale(147, 193, {{71, 105, 0.0}, {228, 104, 1.0}});

Image plate(const char* tank) {
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    setColour(cr, house::panel);
    cairo_paint(cr);
    bezelRing(cr, plateCentre, faceRadius, bezelRadius);
    dialFace(cr, plateCentre, faceRadius);

    rangeArc(cr, scale, 0, 0.125, 113, 118, house::red);
    ticks(cr, scale, 0, 1, 0.125, {110, 124, 1.6, house::minorMarking});
    ticks(cr, scale, 0, 1, 0.25, {104, 124, 3, house::marking});
    // Outside the ticks, beyond the pointer's reach: the pointer at half leaves it whole.
    scaleText(cr, scale, 0.5, 136, "1/2", 14);
    // Beside the ends of the arc, outside the pointer's sweep.
    text(cr, "EMPTY", scale.beside(0, 110, -30), 14);
    text(cr, "FULL", scale.beside(1, 110, 30), 14);
    text(cr, "FUEL", {plateCentre.x, 33}, 18);

    const Point hub = scale.centre();
    bezelRing(cr, hub, 11, 16);
    needleHub(cr, hub, 11);
    text(cr, tank, {plateCentre.x, 240}, 14);
    return c.opaque();
}

Image pointer() {
    Canvas c(137, 23);
    cairo_t* cr = c.cr();
    const Point pivot{10.5, 12.5};
    constexpr double endRadius = 7.5, tipX = 131;
    // The wide end is a half disc round the pivot; the sides run from it straight to the tip.
    cairo_arc(cr, pivot.x, pivot.y, endRadius, pi / 2, 3 * pi / 2);
    cairo_line_to(cr, tipX, pivot.y - 0.6);
    cairo_line_to(cr, tipX, pivot.y + 0.6);
    cairo_close_path(cr);
    setColour(cr, house::needle);
    cairo_fill(cr);
    needleHub(cr, pivot, 3);
    return c.overlay(toRgb(house::face));
}

}  // namespace

void drawFuelGauges(const Output& out) {
    const Image left = plate("LEFT TANK");
    const Image right = plate("RIGHT TANK");
    const Image needle = pointer();
    struct Member {
        const char* name;
        unsigned plateId;
        const Image& plate;
    };
    const Member members[] = {
        {"PropOSKLeftFuel", 0x100, left},
        {"PropOSKRightFuel", 0x1200, right},
        {"PropOSKLeftFuelVX", 0x1300, left},
        {"PropOSKRightFuelVX", 0x1200, right},
    };
    for (const Member& m : members) {
        const GaugeArt art = out.gauge(m.name);
        art.write8(m.plateId, m.plate);
        art.write24(0x1100, needle);
    }
}
