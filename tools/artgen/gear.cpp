// The landing gear position indicator: per leg a travel indicator (a knob that stripes over as
// the leg extends) and a down light, plus the gear warning light.
#include "canvas.hpp"
#include "families.hpp"
#include "fittings.hpp"
#include "lettering.hpp"
#include "surfaces.hpp"

namespace {

constexpr int width = 300, height = 230;
// Each icon is a little wider than its bezel, so a frame takes in the whole ring: 42 against 41,
// 21 against 19, 26 against 25.
constexpr int travelSize = 42, downSize = 21, warningSize = 26;
constexpr double knobRadius = 17, travelBezel = 20.5;
constexpr double downLens = 6.5, downBezel = 9.5;
constexpr double warningLens = 8.5, warningBezel = 12.5;

// A bitmap's id and its place on the background, x and y being the top left corner. Dividing by
// 2.0 keeps the half pixel of odd sizes: the left down light, at x 38 and 21 wide, has its centre
// at 48.5.
struct Icon {
    unsigned id;
    int x, y, size;
    Point centre() const { return {x + size / 2.0, y + size / 2.0}; }
};

struct Leg {
    const char* label;  // nullptr for the nose, whose name sits above its light
    Icon travel;
    Icon down;
};

// Frames take consecutive ids from each base, five for a knob and two for a light, so the bases
// must stay at least that far apart.
const Leg legs[] = {
    {"LEFT", {0x1200, 26, 141, travelSize}, {0x1300, 38, 204, downSize}},
    {nullptr, {0x1500, 129, 141, travelSize}, {0x1600, 140, 104, downSize}},
    {"RIGHT", {0x1900, 233, 138, travelSize}, {0x1800, 244, 204, downSize}},
};
constexpr Icon warning{0x1400, 28, 7, warningSize};

Image face() {
    Canvas c(width, height);
    cairo_t* cr = c.cr();
    setColour(cr, house::panel);
    cairo_paint(cr);
    panelPlate(cr, 0, 0, width, height, house::panel, 4);
    for (Point p : {Point{9, 9}, Point{291, 9}, Point{9, 221}, Point{291, 221}}) screw(cr, p, 4, 35);

    bezelRing(cr, warning.centre(), warningLens, warningBezel);
    text(cr, "GEAR WARNING", {warning.centre().x + warningBezel + 6, warning.centre().y}, captionSize,
         Anchor::left);
    text(cr, "LANDING GEAR", {150, 66}, 13);
    for (const Leg& leg : legs) {
        const Point t = leg.travel.centre(), d = leg.down.centre();
        bezelRing(cr, t, knobRadius, travelBezel);
        bezelRing(cr, d, downLens, downBezel);
        if (leg.label) {
            text(cr, leg.label, {t.x, t.y - 55}, 11);
            text(cr, "UP", {t.x, t.y - 32}, captionSize);
            // DOWN goes midway between the knob's bezel and the light's: for the left leg (182.5 +
            // 205) / 2 = 193.75. This needs the light below the knob, which does not hold for the
            // nose leg.
            text(cr, "DOWN", {t.x, (t.y + travelBezel + d.y - downBezel) / 2}, captionSize);
        } else {
            text(cr, "NOSE", {d.x, d.y - 21}, 11);
        }
    }
    return c.opaque();
}

// Frame k of a travel indicator: the striped sector covers k quarters of the knob, clockwise
// from the top.
Image travelFrame(const Image& under, const Icon& icon, int k) {
    Canvas c(icon.size, icon.size);
    cairo_t* cr = c.cr();
    const Point m{icon.size / 2.0, icon.size / 2.0};
    cairo_pattern_t* knob = cairo_pattern_create_radial(m.x - 6, m.y - 6, 0, m.x, m.y, knobRadius);
    addStop(knob, 0, rgb(0x33, 0x33, 0x33));
    addStop(knob, 1, rgb(0x0f, 0x0f, 0x0f));
    cairo_arc(cr, m.x, m.y, knobRadius, 0, 2 * pi);
    cairo_set_source(cr, knob);
    cairo_fill(cr);
    cairo_pattern_destroy(knob);
    // At k = 0 the knob stays plain. Angles grow clockwise because y points down, so k = 1 covers
    // the top right quarter and k = 4 the full circle. The sector stops one pixel short of the
    // knob's edge, which stays dark.
    if (k > 0) {
        cairo_save(cr);
        cairo_move_to(cr, m.x, m.y);
        cairo_arc(cr, m.x, m.y, knobRadius - 1, -pi / 2, -pi / 2 + k * pi / 2);
        cairo_close_path(cr);
        cairo_clip(cr);
        setColour(cr, house::amber);
        cairo_paint(cr);
        // Black bands at 45 degrees, 4.5 px wide every 9 px.
        setColour(cr, rgb(0x0c, 0x0c, 0x0c));
        // The bands are placed by the bitmap, not the sector, so they stay still from frame to
        // frame as the sector grows. Starting far left of the bitmap lets the slanting bands reach
        // its lower left corner.
        for (double d = -2.0 * icon.size; d < 2.0 * icon.size; d += 9) {
            cairo_move_to(cr, d, 0);
            cairo_line_to(cr, d + 4.5, 0);
            cairo_line_to(cr, d + 4.5 + icon.size, icon.size);
            cairo_line_to(cr, d + icon.size, icon.size);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        cairo_restore(cr);
    }
    return c.overlay(under, icon.x, icon.y);
}

Image lampFrame(const Image& under, const Icon& icon, double lens, Colour hue, bool lit) {
    Canvas c(icon.size, icon.size);
    lamp(c.cr(), {icon.size / 2.0, icon.size / 2.0}, lens, hue, lit);
    return c.overlay(under, icon.x, icon.y);
}

}  // namespace

void drawGearIndicator(const Output& out) {
    const GaugeArt art = out.gauge("vorn_gear_pos");
    // One background, with its bezels still empty, serves both as the written picture and as the
    // ground under every frame, so the frames match the panel around them.
    const Image background = face();
    art.write24(0x1100, background);
    for (const Leg& leg : legs) {
        for (int k = 0; k <= 4; ++k) art.write24(leg.travel.id + k, travelFrame(background, leg.travel, k));
        for (int lit = 0; lit <= 1; ++lit)
            art.write24(leg.down.id + lit, lampFrame(background, leg.down, downLens, house::lampGreen, lit));
    }
    for (int lit = 0; lit <= 1; ++lit)
        art.write24(warning.id + lit, lampFrame(background, warning, warningLens, house::lampRed, lit));
}
