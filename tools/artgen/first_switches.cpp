// The five first-generation toggle switches: a legend, ON above and OFF below the mount. Two
// lever designs; a member's plate places the mount under its lever's position.
#include <array>

#include "canvas.hpp"
#include "families.hpp"
#include "lettering.hpp"
#include "toggles.hpp"

namespace {

struct Design {
    int width, height;
    Point mount;  // in lever-bitmap coordinates
    Toggle toggle;
};

const Design masterSwitch{80, 135, {40, 73}, {10, 15, {.length = 25, .baseWidth = 5, .tipRadius = 6, .bushRadius = 7.5}}};
const Design lightSwitch{68, 132, {34, 71}, {9, 13.5, {.length = 23, .baseWidth = 4.5, .tipRadius = 5.5, .bushRadius = 7}}};

struct Member {
    const char* name;
    const Design& design;
    int leverY;  // the lever icon's posY
    std::array<const char*, 2> legend;
};

const Member members[] = {
    {"qelt_bat_mstr", masterSwitch, 1, {"BATTERY", "MASTER"}},
    {"qelt_avi_mstr", masterSwitch, 1, {"AVIONICS", "MASTER"}},
    {"qelt_bcn_lgt", lightSwitch, 1, {"BEACON", "LIGHTS"}},
    {"qelt_lnd_lgt", lightSwitch, 1, {"LANDING", "LIGHTS"}},
    {"qelt_nav_lgt", lightSwitch, 0, {"NAV", "LIGHTS"}},
};

Image plate(const Member& m) {
    const Design& d = m.design;
    Canvas c(d.width, d.height);
    cairo_t* cr = c.cr();
    setColour(cr, house::placard);
    cairo_paint(cr);
    const Point mount{d.mount.x, d.mount.y + m.leverY};
    drawMount(cr, mount, d.toggle);
    const double reach = d.toggle.lever.length + d.toggle.lever.tipRadius;
    const double cx = d.width / 2.0;
    text(cr, m.legend[0], {cx, 7}, captionSize);
    text(cr, m.legend[1], {cx, 17.5}, captionSize);
    // A rule sets the legend apart from the switch's positions.
    cairo_move_to(cr, 8, 25.5);
    cairo_line_to(cr, d.width - 8, 25.5);
    setColour(cr, house::minorMarking);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    text(cr, "ON", {cx, mount.y - reach - 8}, 11);
    text(cr, "OFF", {cx, mount.y + reach + 9}, 11);
    return c.opaque();
}

}  // namespace

void drawFirstGenerationSwitches(const Output& out) {
    for (const Member& m : members) {
        const Design& d = m.design;
        const Image base = mountBase(d.width, d.height, house::placard, d.mount, d.toggle);
        const GaugeArt art = out.gauge(m.name);
        art.write24(0x100, plate(m));
        art.write24(0x1100, leverPicture(base, d.mount, 1, d.toggle));
        art.write24(0x1101, leverPicture(base, d.mount, -1, d.toggle));
    }
}
