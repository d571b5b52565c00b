/*
 * Sets leg variables on the host, runs a tick and reads the resulting element states of one loaded
 * gauge. A table of leg positions ties each variable to its two elements, so one set of expected
 * frames serves all three legs. The gauge must be started before the first tick.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "support.h"

namespace {

enum : std::uint32_t { kNose = 332, kLeft = 333, kRight = 334 };

// Chain order: left travel, left down, warning, nose travel, nose down,
// right travel, right down (after the face).
struct Leg {
    std::uint32_t token;
    std::size_t travel, down;
};
constexpr Leg kLegs[] = {{kLeft, 1, 2}, {kNose, 4, 5}, {kRight, 6, 7}};
constexpr std::size_t kWarning = 3;

struct Case {
    double v, travel, down, warning;
};

TEST(GearPosition, FramesFollowTheLegValues) {
    // Up to 4 the value itself comes back. Above that, 8192 still gives 1, 8192.5 gives 2 and
    // 12288.5 gives 3. Only 16383 gives travel 4 with down 1; 16384 falls back to 3.
    const Case cases[] = {
        {0, 0, 0, 0},           {4, 4, 0, 1},           {4.5, 1, 0, 1},   {8192, 1, 0, 1},
        {8192.5, 2, 0, 1},      {12288, 2, 0, 1},       {12288.5, 3, 0, 1}, {16382, 3, 0, 1},
        {16383, 4, 1, 0},       {16384, 3, 0, 0},       {-5, -5, 0, 0},   {2, 2, 0, 1},
        {0.25, 0.25, 0, 1},
    };
    auto gauge = test::load("vorn_gear_pos");
    gauge->start();
    const auto elements = gauge->elements();
    ASSERT_EQ(elements.size(), 8u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        for (const Leg& leg : kLegs) gauge->set(leg.token, c.v);
        gauge->tick();
        for (const Leg& leg : kLegs) {
            EXPECT_EQ(gauge->state(elements[leg.travel]).value, c.travel);
            EXPECT_EQ(gauge->state(elements[leg.down]).value, c.down);
        }
        EXPECT_EQ(gauge->state(elements[kWarning]).value, c.warning);
    }
}

TEST(GearPosition, OnlyTheLeftLegDrivesTheWarning) {
    auto gauge = test::load("vorn_gear_pos");
    gauge->start();
    // The left leg keeps its initial value, so a warning here could only come from the other two.
    gauge->set(kNose, 8000);
    gauge->set(kRight, 8000);
    gauge->tick();
    EXPECT_EQ(gauge->state(gauge->elements()[kWarning]).value, 0.0);
}

TEST(GearPosition, NegativeZeroComesBackPositive) {
    auto gauge = test::load("vorn_gear_pos");
    gauge->start();
    gauge->set(kLeft, -0.0);
    gauge->tick();
    const double travel = gauge->state(gauge->elements()[1]).value;
    EXPECT_EQ(travel, 0.0);
    // 0.0 == -0.0 holds, so only the sign bit can tell them apart.
    EXPECT_FALSE(std::signbit(travel));
}

}  // namespace
