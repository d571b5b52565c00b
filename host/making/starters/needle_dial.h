// What the two needle starters share: a scale table of points on a circle about
// the needle's turning point, the marks drawn at those points, and the needle
// picture.
#pragma once

#include <span>
#include <vector>

#include "host/making/starters/starter.h"
#include "host/drawing/image.h"

namespace host::making::starters {

struct NeedleDial {
    int centreX, centreY;            // the needle's turning point on the plate
    double markRadius;               // the scale points lie on this circle
    double firstAngle, step;         // of the points, in degrees clockwise from pointing right
    std::span<const double> values;  // one point each, rising
    int needleWidth, needleHeight;   // the needle picture, pointing right
    int pivotX, pivotY;              // its turning point
};

struct ScalePoint {
    int px, py;
    double value;
};

std::vector<ScalePoint> scalePoints(const NeedleDial& dial);
// The direction the host turns the needle to for the point, in radians.
double angleOf(const NeedleDial& dial, const ScalePoint& point);

// A mark at each point and a thinner one halfway between, from `inner` to `outer` radius.
void drawScaleMarks(Image& plate, const NeedleDial& dial, double inner, double outer);
Image needlePicture(const NeedleDial& dial);

// CX, CY: the turning point; PX, PY: the needle's pivot; SCALE: the table's rows.
Fields needleFields(const NeedleDial& dial);

}  // namespace host::making::starters
