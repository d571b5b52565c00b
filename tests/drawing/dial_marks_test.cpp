// The dial plates print a mark at each printed value where the needle points
// for that value, so the needle reads what the plate says.
#include <gtest/gtest.h>

#include "drawing/dial_marks.h"
#include "host/drawing/bitmap.h"
#include "support.h"

namespace {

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
            EXPECT_TRUE(test::markFor(*gauge, plate, *reinterpret_cast<const NeedleElement*>(needle), value))
                << printed.gauge << ": no mark where the needle points for " << value;
    }
}

}  // namespace
