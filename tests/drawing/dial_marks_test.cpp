// The dial plates print a mark at each printed value where the needle points
// for that value, so the needle reads what the plate says.
#include <cmath>

#include <gtest/gtest.h>

#include "host/drawing/bitmap.h"
#include "host/drawing/render.h"
#include "support.h"

namespace {

// Markings are off-white or a saturated range colour; faces are near-black
// (or dark blue on the flaps dial).
bool isMarking(const host::Pixel& p) { return std::max({p.r, p.g, p.b}) > 150; }

// Looks for a marking in the needle's direction for the value, between 80 %
// of the nearest and 110 % of the farthest scale point, within a pixel of the line.
bool markFor(const host::LoadedGauge& gauge, const host::Image& plate, const NeedleElement& needle, double value) {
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

struct PrintedScale {
    const char* gauge;
    std::vector<double> values;  // in the needle's units
};

std::vector<double> times(double unit, std::initializer_list<double> counts) {
    std::vector<double> values;
    for (double count : counts) values.push_back(unit * count);
    return values;
}

TEST(DialMarks, EveryPrintedValueHasItsMarkWhereTheNeedlePoints) {
    const PrintedScale scales[] = {
        {"vorn_RPM_1", {500, 1000, 1500, 2000, 2500}},
        {"vorn_MP_1", times(70.7328, {10, 20, 30, 40, 50, 60, 70})},
        {"vorn_cowl_flap_pos", times(1.0 / 7, {0, 1, 2, 3, 4, 5, 6, 7})},  // printed 1 to 8
        {"PropOSKflaps", {0, 20, 30, 40, 50}},
        {"vorn_ASI", {100, 200, 300, 400}},  // the main needle; printed in hundreds
        {"PropOSKLeftFuel", {0, 0.5, 1}},
        {"PropOSKRightFuelVX", {0, 0.5, 1}},
    };
    for (const PrintedScale& printed : scales) {
        auto gauge = test::load(printed.gauge);
        const host::Image plate = host::loadBitmap(gauge->image().file(), gauge->root()->bitmapId);
        const ElementHeader* needle = gauge->elements().back();  // the dial's (main) needle ends the chain
        ASSERT_EQ(needle->kind, kNeedle) << printed.gauge;
        for (double value : printed.values)
            EXPECT_TRUE(markFor(*gauge, plate, *reinterpret_cast<const NeedleElement*>(needle), value))
                << printed.gauge << ": no mark where the needle points for " << value;
    }
}

}  // namespace
