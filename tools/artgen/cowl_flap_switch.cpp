// The spring-loaded cowl flap switch: OPEN above, CLOSE below, OFF beside the centred lever.
#include "canvas.hpp"
#include "families.hpp"
#include "lettering.hpp"
#include "toggles.hpp"

namespace {

constexpr int width = 90, height = 130;
constexpr Point mount{45, 61};
const Toggle toggle{10, 15, {.length = 24, .baseWidth = 5, .tipRadius = 6, .bushRadius = 7.5}};

Image plate() {
    Canvas c(width, height);
    cairo_t* cr = c.cr();
    setColour(cr, house::placard);
    cairo_paint(cr);
    drawMount(cr, mount, toggle);
    // Distance from the mount to the far edge of the lever's tip, 24 + 6 = 30; OPEN then sits at y
    // = 61 - 30 - 8 = 23 and CLOSE at 61 + 30 + 9 = 100, both clear of the lever.
    const double reach = toggle.lever.length + toggle.lever.tipRadius;
    text(cr, "COWL FLAP", {mount.x, 9}, captionSize);
    text(cr, "OPEN", {mount.x, mount.y - reach - 8}, captionSize);
    text(cr, "OFF", {mount.x + toggle.bezelOuter + 4, mount.y}, captionSize, Anchor::left);
    text(cr, "CLOSE", {mount.x, mount.y + reach + 9}, captionSize);
    return c.opaque();
}

}  // namespace

void drawCowlFlapSwitch(const Output& out) {
    // Takes the same size, ground, mount and toggle as plate; change them together, or the lever
    // pictures no longer match the background they cover.
    const Image base = mountBase(width, height, house::placard, mount, toggle);
    const GaugeArt art = out.gauge("vorn_cowl_flap_switch");
    art.write24(0x100, plate());
    art.write24(0x1200, leverPicture(base, mount, 0, toggle));
    art.write24(0x1201, leverPicture(base, mount, -1, toggle));
    art.write24(0x1202, leverPicture(base, mount, 1, toggle));
}
