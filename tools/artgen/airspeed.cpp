// The airspeed indicator: hundreds of knots on the dial, the knots within the hundred on a tape
// behind a window, a white needle and a red-tipped pointer about the same centre.
#include <string>

#include "canvas.hpp"
#include "dial.hpp"
#include "families.hpp"
#include "fittings.hpp"
#include "lettering.hpp"
#include "surfaces.hpp"

namespace {

constexpr int size = 256;
constexpr double faceRadius = 112, bezelRadius = 121;

const Scale mainScale(131, 124, {{162, 44, 40}, {216, 105, 100}, {151, 212, 200}, {38, 148, 300}, {106, 41, 400}});

// The window the tape shows through, and the tape's own geometry.
constexpr int windowX = 91, windowY = 79, windowW = 80, windowH = 30;
constexpr int tapeW = 479;
constexpr int indexLeft = 38, indexRight = 42;
constexpr int firstZeroColumn = 39;  // the long tick of the first 0 covers columns 39 and 40
constexpr int pixelsPerKnot = 4;

Image face() {
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    setColour(cr, house::panel);
    cairo_paint(cr);
    panelPlate(cr, 0, 0, size, size, rgb(0x2e, 0x2f, 0x31), 12);
    for (Point p : {Point{15, 15}, Point{241, 15}, Point{15, 241}, Point{241, 241}}) screw(cr, p, 6, 40);
    const Point centre = mainScale.centre();
    bezelRing(cr, centre, faceRadius, bezelRadius);
    dialFace(cr, centre, faceRadius);

    ticks(cr, mainScale, 10, 400, 10, {101, 110, 1.4, house::minorMarking});
    ticks(cr, mainScale, 50, 400, 50, {93, 110, 2.6, house::marking});
    tick(cr, mainScale, 300, {88, 111, 4, house::red});
    tick(cr, mainScale, 150, {88, 111, 4, house::amber});
    for (int n = 1; n <= 4; ++n) scaleText(cr, mainScale, n * 100, 79, std::to_string(n), 22);
    const char* inner[] = {".6", ".7", ".8", ".9", "1."};
    for (int i = 0; i < 5; ++i) scaleText(cr, mainScale, 200 + 25 * i, 62, inner[i], captionSize);
    text(cr, "100 Knots", {centre.x, centre.y + 29}, 12);

    // The tape covers the window; its white frame stays on the face around it.
    cairo_rectangle(cr, windowX - 1.5, windowY - 1.5, windowW + 3, windowH + 3);
    setColour(cr, house::marking);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    return c.opaque();
}

Image tape() {
    Canvas c(tapeW, windowH);
    cairo_t* cr = c.cr();
    setColour(cr, house::drum);
    cairo_paint(cr);
    // Knot n of the hundred sits at column 39 + 4n; the tape runs on a little past 0 and 100.
    for (int n = -10; n <= 110; ++n) {
        const double x = firstZeroColumn + pixelsPerKnot * n;
        if (n % 10 == 0) {
            cairo_rectangle(cr, x, 17, 2, windowH - 17);
            setColour(cr, house::marking);
            cairo_fill(cr);
            const int label = ((n % 100) + 100) % 100;
            text(cr, std::to_string(label), {x + 1, 9}, 12);
        } else {
            const double top = n % 5 == 0 ? 20 : 24;
            cairo_rectangle(cr, x, top, 1, windowH - top);
            setColour(cr, house::minorMarking);
            cairo_fill(cr);
        }
    }
    return c.opaque();
}

Image window() {
    Image w(windowW, windowH, opaqueBlack);
    for (int y = 0; y < windowH; ++y)
        for (int x = indexLeft; x <= indexRight; ++x) w.at(x, y) = toRgb(house::marking);
    return w;
}

Image mainNeedle() {
    Canvas c(128, 19);
    needle(c.cr(), {26.5, 8.5}, {.tipX = 124, .tailX = 5, .hubRadius = 8, .halfWidth = 2.6,
                                 .tipHalfWidth = 1.6, .pointLength = 9});
    return c.overlay(toRgb(house::face));
}

Image redPointer() {
    Canvas c(110, 19);
    cairo_t* cr = c.cr();
    const Point pivot{4.5, 8.5};
    constexpr double barbStart = 78, tipX = 101;
    cairo_rectangle(cr, pivot.x, pivot.y - 1.6, barbStart - pivot.x + 1, 3.2);
    setColour(cr, rgb(0x4a, 0x4a, 0x4a));
    cairo_fill(cr);
    cairo_move_to(cr, barbStart, pivot.y - 4.5);
    cairo_line_to(cr, tipX, pivot.y);
    cairo_line_to(cr, barbStart, pivot.y + 4.5);
    cairo_close_path(cr);
    setColour(cr, house::red);
    cairo_fill(cr);
    needleHub(cr, pivot, 4.2);
    return c.overlay(toRgb(house::face));
}

}  // namespace

void drawAirspeedIndicator(const Output& out) {
    const GaugeArt art = out.gauge("vorn_ASI");
    art.write24(0x100, face());
    art.write24(0x1100, redPointer());
    art.write24(0x1200, mainNeedle());
    art.write24(0x1400, tape());
    art.write24(0x1401, window());
}
