// The lever switch design: the landing light, taxi light and panel light switches and the
// refuelling boom switch. One word above the bezel, one below it, then the legend.
#include <array>

#include "canvas.hpp"
#include "families.hpp"
#include "lettering.hpp"
#include "toggles.hpp"

namespace {

constexpr int width = 68, height = 125;
constexpr Point mount{34, 63};
const Toggle toggle{9, 13.5, {.length = 18, .baseWidth = 4.5, .tipRadius = 5.5, .bushRadius = 7}};

struct Member {
    const char* name;
    const char* top;
    const char* bottom;
    std::array<const char*, 2> legend;
    // The ON/OFF switches start with the lever down at OFF, the RETRACT/EXTEND ones with it up at
    // RETRACT; frame 1 is the opposite throw.
    int frame0Direction;  // -1: frame 0 shows the lever up
};

const Member members[] = {
    {"vorn_light_deploy", "RETRACT", "EXTEND", {"LANDING", "LIGHT"}, -1},
    {"vorn_taxi_light", "ON", "OFF", {"TAXI", "LIGHT"}, 1},
    {"vorn_panel_light", "ON", "OFF", {"PANEL", "LIGHT"}, 1},
    {"vorn_refuel_boom", "RETRACT", "EXTEND", {"REFUEL", "BOOM"}, -1},
};

Image plate(const Member& m) {
    Canvas c(width, height);
    cairo_t* cr = c.cr();
    setColour(cr, house::placard);
    cairo_paint(cr);
    drawMount(cr, mount, toggle);
    // From the mount to the far edge of a thrown ball, 18 + 5.5 = 23.5, so the captions clear the
    // lever both ways: top at y 30.5, bottom at 95.5, legend at 107 and 118, close to the foot of
    // the 125 px plate.
    const double reach = toggle.lever.length + toggle.lever.tipRadius;
    text(cr, m.top, {mount.x, mount.y - reach - 9}, captionSize);
    text(cr, m.bottom, {mount.x, mount.y + reach + 9}, captionSize);
    text(cr, m.legend[0], {mount.x, mount.y + reach + 20.5}, captionSize);
    text(cr, m.legend[1], {mount.x, mount.y + reach + 31.5}, captionSize);
    return c.opaque();
}

}  // namespace

void drawLeverSwitches(const Output& out) {
    // The members share size, mount and toggle, so the two lever pictures are drawn once and only
    // the plates differ. Both kinds of picture have the mount at the same pixel.
    const Image base = mountBase(width, height, house::placard, mount, toggle);
    const Image up = leverPicture(base, mount, -1, toggle);
    const Image down = leverPicture(base, mount, 1, toggle);
    for (const Member& m : members) {
        const GaugeArt art = out.gauge(m.name);
        art.write24(0x100, plate(m));
        art.write24(0x1100, m.frame0Direction < 0 ? up : down);
        art.write24(0x1101, m.frame0Direction < 0 ? down : up);
    }
}
