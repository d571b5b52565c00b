// The NAV2 receiver: drums show the packed-decimal frequency of variable 27,
// knob halves send their key events and step their knob's picture, the ident
// lever sends its event and shows variable 29.
#include <gtest/gtest.h>

#include "support.h"

namespace {

using test::KeyEvents;
using test::keyEvents;

// Elements: the background, the fixed lever, two megahertz drums, the
// fraction drum, the megahertz, fraction and course knobs, the ident lever.
enum Element : std::size_t {
    kMegahertz1 = 2, kMegahertz2, kFraction, kMegahertzKnob, kFractionKnob, kCourseKnob, kIdentLever
};
constexpr Element kKnobs[] = {kMegahertzKnob, kFractionKnob, kCourseKnob};

struct Area {
    const char* name;
    int x, y;  // a point inside the area
    std::uint32_t keyEvent, value;
    Element knob;
    double pictureAfterOneClick;  // from picture 0
};
constexpr Area kMegahertzDown{"megahertz down", 103 + 10, 60 + 15, 65644, 1, kMegahertzKnob, 11};
constexpr Area kMegahertzUp{"megahertz up", 103 + 50, 60 + 15, 65645, 0, kMegahertzKnob, 1};
constexpr Area kFractionDown{"fraction down", 180 + 10, 60 + 15, 65646, 1, kFractionKnob, 11};
constexpr Area kFractionUp{"fraction up", 180 + 50, 60 + 15, 65647, 1, kFractionKnob, 1};
constexpr Area kCourseDown{"course down", 190 + 10, 100 + 20, 65664, 1, kCourseKnob, 11};
constexpr Area kCourseUp{"course up", 190 + 40, 100 + 20, 65665, 1, kCourseKnob, 1};
constexpr Area kKnobAreas[] = {kMegahertzDown, kMegahertzUp, kFractionDown, kFractionUp, kCourseDown, kCourseUp};
constexpr int kIdentX = 131 + 17, kIdentY = 103 + 18;

std::unique_ptr<host::LoadedGauge> started() {
    auto gauge = test::load("osknav2");
    gauge->start();
    gauge->tick();
    return gauge;
}

double picture(const host::LoadedGauge& gauge, Element knob) { return gauge.state(gauge.elements().at(knob)).x; }

void clickTimes(host::LoadedGauge& gauge, const Area& area, int times) {
    for (int i = 0; i < times; ++i) gauge.click(area.x, area.y);
}

TEST(Nav2, DrumsShowMegahertzDigitsAndTheFractionAsOneNumber) {
    const struct {
        std::uint32_t frequency;
        double megahertz1, megahertz2, fraction;
    } cases[] = {
        {0x1390, 1, 3, 90},
        {0x0805, 0, 8, 5},
        {0x1027, 1, 0, 27},  // not a multiple of 5: between the cells of 25 and 30
        {0x0795, 0, 7, 95},
        {0x0000, 0, 0, 0},
        {0x10895, 0x10, 8, 95},  // the first group keeps every bit from bit 12 up
    };
    auto gauge = started();
    const auto elements = gauge->elements();
    ASSERT_EQ(elements.size(), 9u);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.frequency);
        gauge->set(27, c.frequency);
        gauge->tick();
        EXPECT_EQ(gauge->state(elements[kMegahertz1]).y, c.megahertz1);
        EXPECT_EQ(gauge->state(elements[kMegahertz2]).y, c.megahertz2);
        EXPECT_EQ(gauge->state(elements[kFraction]).y, c.fraction);
        EXPECT_EQ(gauge->state(elements[kMegahertz1]).x, 1.0);
        EXPECT_EQ(gauge->state(elements[kMegahertz2]).x, 25.0);
        EXPECT_EQ(gauge->state(elements[kFraction]).x, 1.0);
    }
}

// The key event goes out while the knob still shows its old picture; then
// the knob steps, and only that knob.
TEST(Nav2, EachKnobHalfSendsItsEventThenSteps) {
    for (const Area& area : kKnobAreas) {
        SCOPED_TRACE(area.name);
        auto gauge = started();
        std::vector<double> pictureAtEvent;
        gauge->onKeyEvent = [&](std::uint32_t, std::uint32_t) {
            gauge->runStep(host::Step::Draw);
            pictureAtEvent.push_back(picture(*gauge, area.knob));
        };
        gauge->calls.clear();
        const host::Click click = gauge->click(area.x, area.y);
        ASSERT_NE(click.rect, nullptr);
        EXPECT_EQ(click.result, 1);
        EXPECT_EQ(keyEvents(gauge->calls), (KeyEvents{{area.keyEvent, area.value}}));
        EXPECT_EQ(pictureAtEvent, std::vector<double>{0.0});

        gauge->tick();
        for (Element knob : kKnobs)
            EXPECT_EQ(picture(*gauge, knob), knob == area.knob ? area.pictureAfterOneClick : 0.0) << knob;
        EXPECT_EQ(gauge->state(gauge->elements()[area.knob]).y, 1.0);
    }
}

TEST(Nav2, KnobPicturesWrapBothWays) {
    const struct {
        const Area& area;
        int clicks;
        double picture;
    } cases[] = {
        {kMegahertzUp, 11, 11}, {kMegahertzUp, 12, 0},   {kMegahertzDown, 1, 11}, {kMegahertzDown, 12, 0},
        {kCourseDown, 13, 11},  {kFractionUp, 13, 1},    {kFractionDown, 2, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.name << " x" << c.clicks);
        auto gauge = started();
        clickTimes(*gauge, c.area, c.clicks);
        gauge->tick();
        EXPECT_EQ(picture(*gauge, c.area.knob), c.picture);
    }
}

TEST(Nav2, InitializeZeroesTheFrequencyKnobsOnly) {
    auto gauge = started();
    clickTimes(*gauge, kMegahertzUp, 3);
    clickTimes(*gauge, kFractionDown, 4);
    clickTimes(*gauge, kCourseUp, 5);
    gauge->runStep(host::Step::Initialize);
    gauge->tick();
    EXPECT_EQ(picture(*gauge, kMegahertzKnob), 0.0);
    EXPECT_EQ(picture(*gauge, kFractionKnob), 0.0);
    EXPECT_EQ(picture(*gauge, kCourseKnob), 5.0);

    // The next showing of the gauge zeroes the two again.
    clickTimes(*gauge, kMegahertzUp, 2);
    gauge->stop();
    gauge->start();
    gauge->tick();
    EXPECT_EQ(picture(*gauge, kMegahertzKnob), 0.0);
    EXPECT_EQ(picture(*gauge, kCourseKnob), 5.0);
}

TEST(Nav2, IdentLeverSendsItsEventAndStepsNothing) {
    auto gauge = started();
    clickTimes(*gauge, kMegahertzUp, 1);
    clickTimes(*gauge, kCourseDown, 1);
    gauge->calls.clear();
    const host::Click click = gauge->click(kIdentX, kIdentY);
    ASSERT_NE(click.rect, nullptr);
    EXPECT_EQ(click.result, 1);
    EXPECT_EQ(keyEvents(gauge->calls), (KeyEvents{{65843, 1}}));
    gauge->tick();
    EXPECT_EQ(picture(*gauge, kMegahertzKnob), 1.0);
    EXPECT_EQ(picture(*gauge, kFractionKnob), 0.0);
    EXPECT_EQ(picture(*gauge, kCourseKnob), 11.0);
    // The lever's picture is the host's variable, which the click did not change.
    EXPECT_EQ(gauge->state(gauge->elements()[kIdentLever]).value, 0.0);
}

TEST(Nav2, IdentLeverShowsVariable29) {
    auto gauge = started();
    for (double ident : {1.0, 0.0, 1.0}) {
        gauge->set(29, ident);
        gauge->tick();
        EXPECT_EQ(gauge->state(gauge->elements()[kIdentLever]).value, ident);
    }
}

}  // namespace
