// The deice switch panel: seven toggles under DE-ICE and CARB headings, OFF below each.
// All seven levers are one pair of pictures.
#include "canvas.hpp"
#include "families.hpp"
#include "lettering.hpp"
#include "surfaces.hpp"
#include "toggles.hpp"

namespace {

constexpr int width = 375, height = 95;
constexpr int leverWidth = 46, leverHeight = 56, leverY = 38;
// x is half of leverWidth, so the lever stands in the middle of its bitmap.
constexpr Point leverMount{23, 24};  // in lever-bitmap coordinates
const Toggle toggle{8, 12, {.length = 16, .baseWidth = 4, .tipRadius = 4.5, .bushRadius = 6}};
constexpr Colour ground = rgb(0x2a, 0x2b, 0x2d);

struct Switch {
    const char* label;
    // Left edge of the lever's bitmap on the panel, not the lever's axis; column converts it.
    int leverX;
};

const Switch switches[] = {
    {"AIRFOIL", 14}, {"PROP", 64}, {"PITOT", 116}, {"1", 166}, {"2", 217}, {"3", 265}, {"4", 315},
};

// The x of the lever's axis on the panel: AIRFOIL gives 14 + 23 = 37.
double column(const Switch& s) { return s.leverX + leverMount.x; }

Image panel() {
    Canvas c(width, height);
    cairo_t* cr = c.cr();
    texturedGround(cr, width, height, ground);
    // The half-pixel inset makes the one-pixel stroke fill the outermost pixels exactly instead of
    // straddling two rows.
    cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
    setColour(cr, rgb(0x44, 0x45, 0x48));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    constexpr double headingY = 8, labelY = 22, offY = 89;
    // Centred over the first three switches: columns 37 and 139 give x = 88.
    text(cr, "DE-ICE", {(column(switches[0]) + column(switches[2])) / 2, headingY}, captionSize);
    // The bracket reaches 12 pixels past the outer axes, from 166 + 23 - 12 = 177 to 315 + 23 + 12
    // = 350.
    const double carbLeft = column(switches[3]) - 12, carbRight = column(switches[6]) + 12;
    text(cr, "CARB", {(carbLeft + carbRight) / 2, headingY}, captionSize);
    // A bracket ties CARB to its four engines.
    setColour(cr, house::minorMarking);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, carbLeft, headingY + 7.5);
    cairo_line_to(cr, carbLeft, headingY + 0.5);
    cairo_line_to(cr, (carbLeft + carbRight) / 2 - 19, headingY + 0.5);
    // A second move_to leaves a gap of 38 pixels around the middle, where the CARB heading stands.
    cairo_move_to(cr, (carbLeft + carbRight) / 2 + 19, headingY + 0.5);
    cairo_line_to(cr, carbRight, headingY + 0.5);
    cairo_line_to(cr, carbRight, headingY + 7.5);
    cairo_stroke(cr);
    for (const Switch& s : switches) {
        const double x = column(s);
        text(cr, s.label, {x, labelY}, captionSize);
        // The mount lands at y = 38 + 24 = 62, the same spot as in a lever bitmap placed at
        // leverY, so picture and panel line up.
        drawMount(cr, {x, leverY + leverMount.y}, toggle);
        text(cr, "OFF", {x, offY}, captionSize);
    }
    return c.opaque();
}

}  // namespace

void drawDeicePanel(const Output& out) {
    const Image base = mountBase(leverWidth, leverHeight, ground, leverMount, toggle);
    const Image down = leverPicture(base, leverMount, 1, toggle);
    const Image up = leverPicture(base, leverMount, -1, toggle);
    const GaugeArt art = out.gauge("PropOSKdeice");
    art.write24(0x100, panel());
    // Each switch gets its own pair of numbers for the same two pictures: 0x1100 and 0x1101 for k
    // = 1, up to 0x1700 and 0x1701 for k = 7.
    for (unsigned k = 1; k <= 7; ++k) {
        art.write8(0x1000 + 0x100 * k, down);
        art.write8(0x1001 + 0x100 * k, up);
    }
}
