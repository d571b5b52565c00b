// The transponder: four drums show the packed-decimal code of variable 38 and
// four knobs each send their key event, then turn one picture.
#include <gtest/gtest.h>

#include "support.h"

namespace {

using test::KeyEvents;
using test::keyEvents;

// Elements: the background, drums 1 to 4, knobs 1 to 4.
constexpr std::size_t kFirstDrum = 1;
constexpr std::size_t kFirstKnob = 5;

struct Knob {
    int x, y;  // a point inside the knob's area
    std::uint32_t keyEvent, value;
};
constexpr Knob kKnobs[] = {
    {77 + 21, 55 + 22, 65651, 0},
    {120 + 21, 55 + 22, 65652, 1},
    {161 + 21, 55 + 22, 65653, 1},
    {204 + 21, 55 + 22, 65654, 1},
};

std::unique_ptr<host::LoadedGauge> started() {
    auto gauge = test::load("oskxpnd");
    gauge->start();
    gauge->tick();
    return gauge;
}

double knobPicture(const host::LoadedGauge& gauge, std::size_t knob) {
    return gauge.state(gauge.elements().at(kFirstKnob + knob)).x;
}

TEST(Transponder, DrumsShowTheDigitGroupsOfTheCode) {
    const struct {
        std::uint32_t code;
        double groups[4];
    } cases[] = {
        {0x7777, {7, 7, 7, 7}},
        {0x1200, {1, 2, 0, 0}},
        {0x0000, {0, 0, 0, 0}},
        {0x7870, {7, 8, 7, 0}},            // a group above 7 comes back unchanged
        {0x9abc, {9, 10, 11, 12}},
        {0x1abcd, {0x1a, 11, 12, 13}},      // the first group keeps every bit from bit 12 up
        {0xffffffff, {0xfffff, 15, 15, 15}},
    };
    auto gauge = started();
    const auto elements = gauge->elements();
    ASSERT_EQ(elements.size(), 9u);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        gauge->set(38, c.code);
        gauge->tick();
        for (std::size_t drum = 0; drum < 4; ++drum) {
            EXPECT_EQ(gauge->state(elements[kFirstDrum + drum]).y, c.groups[drum]) << "drum " << drum + 1;
            EXPECT_EQ(gauge->state(elements[kFirstDrum + drum]).x, 1.0);
        }
    }
}

// The key event goes out while the knob still shows its old picture; the
// knob turns after it, and only that knob.
TEST(Transponder, EachKnobSendsItsEventThenTurns) {
    for (std::size_t knob = 0; knob < std::size(kKnobs); ++knob) {
        SCOPED_TRACE(knob + 1);
        auto gauge = started();
        std::vector<double> pictureAtEvent;
        gauge->onKeyEvent = [&](std::uint32_t, std::uint32_t) {
            gauge->runStep(host::Step::Draw);
            pictureAtEvent.push_back(knobPicture(*gauge, knob));
        };
        gauge->calls.clear();
        const host::Click click = gauge->click(kKnobs[knob].x, kKnobs[knob].y);
        ASSERT_NE(click.rect, nullptr);
        EXPECT_EQ(click.result, 1);
        EXPECT_EQ(keyEvents(gauge->calls), (KeyEvents{{kKnobs[knob].keyEvent, kKnobs[knob].value}}));
        EXPECT_EQ(pictureAtEvent, std::vector<double>{0.0});

        gauge->tick();
        for (std::size_t other = 0; other < std::size(kKnobs); ++other)
            EXPECT_EQ(knobPicture(*gauge, other), other == knob ? 1.0 : 0.0) << "knob " << other + 1;
        EXPECT_EQ(gauge->state(gauge->elements()[kFirstKnob + knob]).y, 1.0);
    }
}

TEST(Transponder, KnobPicturesWrapAfterTwelveClicks) {
    const struct {
        int clicks;
        double picture;
    } cases[] = {{1, 1}, {11, 11}, {12, 0}, {13, 1}, {25, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicks);
        auto gauge = started();
        for (int i = 0; i < c.clicks; ++i) gauge->click(kKnobs[2].x, kKnobs[2].y);
        gauge->tick();
        EXPECT_EQ(knobPicture(*gauge, 2), c.picture);
    }
}

// The counters count clicks for the life of the module, whatever the code.
TEST(Transponder, KnobsKeepTheirPicturesThroughKillAndRestart) {
    auto gauge = started();
    for (int i = 0; i < 3; ++i) gauge->click(kKnobs[1].x, kKnobs[1].y);
    gauge->set(38, 0x7777);
    gauge->stop();
    gauge->start();
    gauge->tick();
    EXPECT_EQ(knobPicture(*gauge, 1), 3.0);
}

TEST(Transponder, OnlyTheKnobAreasAreClickable) {
    const struct {
        int x, y;
        bool hit;
    } points[] = {{77, 55, true}, {118, 99, true}, {76, 55, false}, {119, 60, false},
                  {77, 100, false}, {245, 99, true}, {246, 60, false}, {130, 20, false}};
    auto gauge = started();
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(gauge->hitTest(p.x, p.y) != nullptr, p.hit);
    }
}

}  // namespace
