/*
 * Turns one NeedleDial into both the drawn scale and the numbers in the generated source, so that
 * the two agree. scalePoints is the common root: the table rows are printed from its rounded
 * points, and the marks take their directions from the same points through angleOf. needlePicture
 * draws the needle about the pivot that needleFields writes out. No state is kept between calls.
 */
#include "host/making/starters/needle_dial.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "host/making/starters/placeholder_art.h"

namespace host::making::starters {
namespace {

// Draws a stroke along a ray from the hub. Adding the sine to y turns it clockwise, since y grows
// downward.
void drawMark(Image& plate, const NeedleDial& dial, double angle, double inner, double outer, double width,
              Pixel colour) {
    const double c = std::cos(angle), s = std::sin(angle);
    drawStroke(plate, dial.centreX + inner * c, dial.centreY + inner * s, dial.centreX + outer * c,
               dial.centreY + outer * s, width, colour);
}

// A double as C++ writes one: 1000.0, 0.25.
std::string doubleLiteral(double value) {
    // %g drops a trailing ".0", so 1000 prints as "1000" and gets it back, while 0.25 and 1e+06
    // already read as doubles. It keeps six significant digits, which a scale value must fit.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return std::string(text) + (std::string_view(text).find_first_of(".e") == std::string_view::npos ? ".0" : "");
}

std::string scaleRows(const NeedleDial& dial) {
    std::string rows;
    for (const ScalePoint& point : scalePoints(dial))
        rows += "    {.px = " + std::to_string(point.px) + ", .py = " + std::to_string(point.py) +
                ", .value = " + doubleLiteral(point.value) + "},\n";
    return rows;
}

}  // namespace

std::vector<ScalePoint> scalePoints(const NeedleDial& dial) {
    std::vector<ScalePoint> points;
    for (std::size_t i = 0; i < dial.values.size(); ++i) {
        // Degrees to radians. On the fuel dial, i = 1 gives -150 + 30 = -120 degrees, and the
        // point (120 - 50, 150 - 86.6) is rounded to (70, 63), because the table holds whole
        // pixels.
        const double angle = (dial.firstAngle + dial.step * double(i)) * std::numbers::pi / 180;
        points.push_back({int(std::lround(dial.centreX + dial.markRadius * std::cos(angle))),
                          int(std::lround(dial.centreY + dial.markRadius * std::sin(angle))), dial.values[i]});
    }
    return points;
}

// From the rounded point, as the host measures it, so a mark lies where the needle points.
double angleOf(const NeedleDial& dial, const ScalePoint& point) {
    return std::atan2(point.py - dial.centreY, point.px - dial.centreX);
}

void drawScaleMarks(Image& plate, const NeedleDial& dial, double inner, double outer) {
    const std::vector<ScalePoint> points = scalePoints(dial);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double angle = angleOf(dial, points[i]);
        drawMark(plate, dial, angle, inner, outer, 3.5, kMarking);
        if (i + 1 < points.size())
            drawMark(plate, dial, (angle + angleOf(dial, points[i + 1])) / 2, (inner + outer) / 2, outer, 1.5, kMetal);
    }
}

Image needlePicture(const NeedleDial& dial) {
    Image picture(dial.needleWidth, dial.needleHeight, kTransparent);
    // The thick part ends at the waist, halfway from pivot to right edge: 18 + 102 / 2 = 69 on the
    // engine speed dial.
    const double y = dial.pivotY, waist = dial.pivotX + (dial.needleWidth - dial.pivotX) / 2.0;
    drawStroke(picture, 2, y, waist, y, 6, kMarking);
    drawStroke(picture, waist, y, dial.needleWidth - 4, y, 3, kMarking);
    // The hub's discs come last, to cover the stroke where it passes the pivot.
    fillDisc(picture, dial.pivotX, y, 7, kMetal);
    fillDisc(picture, dial.pivotX, y, 5, kHub);
    return picture;
}

Fields needleFields(const NeedleDial& dial) {
    return {{"CX", std::to_string(dial.centreX)},
            {"CY", std::to_string(dial.centreY)},
            {"PX", std::to_string(dial.pivotX)},
            {"PY", std::to_string(dial.pivotY)},
            {"SCALE", scaleRows(dial)}};
}

}  // namespace host::making::starters
