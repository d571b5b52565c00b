// Where a dial plate prints its marks: shared by the tests that check a needle
// reads what the plate says.
#pragma once

#include <algorithm>
#include <cmath>

#include "host/drawing/render.h"
#include "host/execution/gauge_scene.h"

namespace test {

// Markings are off-white or a saturated range colour; faces are near-black
// (or dark blue on the flaps dial).
inline bool isMarking(const host::Pixel& p) { return std::max({p.r, p.g, p.b}) > 150; }

// Looks for a marking in the needle's direction for the value, between 80 %
// of the nearest and 110 % of the farthest scale point, within a pixel of the line.
inline bool markFor(const host::LoadedGauge& gauge, const host::Image& plate, const NeedleElement& needle, double value) {
    const auto scale = host::scaleOf(gauge, needle);
    const ElementHeader& h = needle.header;
    double nearest = 1e9, farthest = 0;
    for (const NonlinearityPoint& point : scale) {
        const double distance = std::hypot(point.px - h.posX, point.py - h.posY);
        nearest = std::min(nearest, distance);
        farthest = std::max(farthest, distance);
    }
    const host::Point along = host::needlePoint(h, host::needleAngle(scale, h.posX, h.posY, value), h.pivotX + 1, h.pivotY);
    const double dx = along.x - h.posX, dy = along.y - h.posY;  // unit vector
    for (double r = 0.8 * nearest; r <= 1.1 * farthest; r += 0.5)
        for (double side = -1; side <= 1; side += 0.5) {
            const int x = int(std::lround(h.posX + r * dx - side * dy));
            const int y = int(std::lround(h.posY + r * dy + side * dx));
            if (plate.contains(x, y) && isMarking(plate.at(x, y))) return true;
        }
    return false;
}

}  // namespace test
