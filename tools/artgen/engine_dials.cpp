// The single-needle dials: engine RPM, manifold pressure and cowl flap position share one plate
// geometry and one needle picture, turning about plate pixel (131, 124).
#include <functional>
#include <string>

#include "canvas.hpp"
#include "dial.hpp"
#include "families.hpp"
#include "fittings.hpp"
#include "lettering.hpp"
#include "surfaces.hpp"

namespace {

constexpr int size = 256;
constexpr int posX = 131, posY = 124;
constexpr double bezelOuter = 124, bezelInner = 116;

// Marking radii shared by the three plates. The needle bitmap ends about 100 px from the pivot:
// the long ticks start inside that, so the needle's point runs into the mark it reads.
constexpr TickStyle majorTick{93, 113, 2.6, house::marking};
constexpr TickStyle mediumTick{100, 113, 2.0, house::marking};
constexpr TickStyle minorTick{105, 113, 1.3, house::minorMarking};
constexpr TickStyle redlineTick{91, 116, 3.2, house::red};
constexpr double arcInner = 108.5, arcOuter = 113;
constexpr double numeralRadius = 77;
constexpr double numeralSize = 19;

// One needle picture for the three dials, as their descriptions have it, although their
// elements name three pivots: (36, 11) on the RPM dials, (35, 9) on the manifold pressure dials
// and (36, 10) on the cowl flap dial. The host turns the picture about the element's pivot, so
// the needle reads true when that pivot lies on the needle's axis. The axis runs along row 10,
// the middle of the pivots' rows: every pivot lies on it or one pixel beside it, the least
// that one straight needle can give three pivots spread over three rows. The needle then lies
// parallel to the line from the turning point to its value and at most a pixel beside it. The
// hub is centred at x 35.5, between the pivots' columns, so it stays within 1.2 px of each
// turning point.
constexpr int needleAxisRow = 10;
constexpr double hubCentreX = 35.5;

Image needleImage() {
    Canvas c(137, 19);
    const Point hub{hubCentreX + 0.5, needleAxisRow + 0.5};  // pixel centres lie at +0.5
    needle(c.cr(), hub, {.tipX = 136.5, .tailX = hub.x - 25, .hubRadius = 7, .halfWidth = 2.4,
                         .tipHalfWidth = 1.5, .pointLength = 7});
    return c.overlay(toRgb(house::face));
}

Image plate(const Scale& scale, const std::function<void(cairo_t*, const Scale&)>& markings) {
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    setColour(cr, house::panel);
    cairo_paint(cr);
    const Point centre = scale.centre();
    bezelRing(cr, centre, bezelInner, bezelOuter);
    dialFace(cr, centre, bezelInner);
    markings(cr, scale);
    cairo_arc(cr, centre.x, centre.y, 3, 0, 2 * pi);
    setColour(cr, house::red);
    cairo_fill(cr);
    return c.opaque();
}

Image rpmPlate() {
    const Scale scale(posX, posY,
                      {{219, 92, 500}, {220, 165, 1000}, {168, 219, 1500}, {89, 219, 2000}, {26, 136, 2700}});
    return plate(scale, [](cairo_t* cr, const Scale& s) {
        rangeArc(cr, s, 1400, 2300, arcInner, arcOuter, house::green);
        rangeArc(cr, s, 2300, 2600, arcInner, arcOuter, house::amber);
        ticks(cr, s, 500, 4000, 100, minorTick);
        ticks(cr, s, 500, 4000, 500, majorTick);
        tick(cr, s, 2700, redlineTick);
        for (int n = 5; n <= 40; n += 5) scaleText(cr, s, n * 100, numeralRadius, std::to_string(n), numeralSize);
        text(cr, "RPM", {s.centre().x, s.centre().y + 44}, 15);
        text(cr, "x100", {s.centre().x, s.centre().y + 62}, 11);
    });
}

Image manifoldPlate() {
    // The table's values are 70.7328 per printed inch of mercury.
    constexpr double inch = 70.7328;
    const Scale scale(posX, posY, {{192, 50, 707.328}, {206, 192, 2121.984}, {59, 199, 3536.64}, {56, 55, 4951.296}});
    return plate(scale, [](cairo_t* cr, const Scale& s) {
        rangeArc(cr, s, 20 * inch, 40 * inch, arcInner, arcOuter, house::green);
        rangeArc(cr, s, 40 * inch, 50 * inch, arcInner, arcOuter, house::amber);
        ticks(cr, s, 10 * inch, 70 * inch, inch, minorTick);
        ticks(cr, s, 15 * inch, 65 * inch, 10 * inch, mediumTick);
        ticks(cr, s, 10 * inch, 70 * inch, 10 * inch, majorTick);
        tick(cr, s, 50 * inch, redlineTick);
        for (int n = 10; n <= 70; n += 10) scaleText(cr, s, n * inch, numeralRadius, std::to_string(n), numeralSize);
        text(cr, "MANIFOLD", {s.centre().x, s.centre().y - 46}, 12);
        text(cr, "PRESSURE", {s.centre().x, s.centre().y - 31}, 12);
        text(cr, "IN. HG", {s.centre().x, s.centre().y + 40}, 11);
    });
}

Image cowlFlapPlate() {
    // Printed n (1 to 8) stands at the value (n - 1) / 7.
    const Scale scale(posX, posY, {{38, 144, 0.0}, {59, 69, 0.25}, {128, 35, 0.5}, {202, 64, 0.75}, {216, 160, 1.0}});
    return plate(scale, [](cairo_t* cr, const Scale& s) {
        ticks(cr, s, 0, 1, 1.0 / 14, mediumTick);
        ticks(cr, s, 0, 1, 1.0 / 7, majorTick);
        for (int n = 2; n <= 7; ++n) scaleText(cr, s, (n - 1) / 7.0, numeralRadius, std::to_string(n), numeralSize);
        // The flaps mostly rest shut or open: 1 and 8 stand beside their ticks, outside the
        // needle's sweep, so the needle at rest does not hide them; SHUT and OPEN below them.
        const Point one = s.beside(0, numeralRadius, -14), eight = s.beside(1, numeralRadius, 14);
        text(cr, "1", one, numeralSize);
        text(cr, "8", eight, numeralSize);
        text(cr, "SHUT", {one.x + 4, one.y + 17}, 11);
        text(cr, "OPEN", {eight.x - 4, eight.y + 17}, 11);
        text(cr, "COWL", {s.centre().x, s.centre().y + 48}, 14);
        text(cr, "FLAP", {s.centre().x, s.centre().y + 65}, 14);
    });
}

}  // namespace

void drawEngineDials(const Output& out) {
    const Image needle = needleImage();
    const Image rpm = rpmPlate();
    for (const char* name : {"vorn_RPM_1", "vorn_RPM_2", "vorn_RPM_3", "vorn_RPM_4"}) {
        const GaugeArt art = out.gauge(name);
        art.write24(0x100, rpm);
        art.write24(0x1100, needle);
    }
    const Image manifold = manifoldPlate();
    for (const char* name : {"vorn_MP_1", "vorn_MP_2", "vorn_MP_3", "vorn_MP_4"}) {
        const GaugeArt art = out.gauge(name);
        art.write24(0x100, manifold);
        art.write24(0x1100, needle);
    }
    const GaugeArt cowl = out.gauge("vorn_cowl_flap_pos");
    cowl.write24(0x100, cowlFlapPlate());
    cowl.write24(0x1100, needle);
}
