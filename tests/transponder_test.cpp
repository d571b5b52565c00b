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

std::unique_ptr<host::Panel> started() {
    auto panel = test::load("oskxpnd");
    panel->start();
    panel->frame();
    return panel;
}

double knobPicture(const host::Panel& panel, std::size_t knob) {
    return panel.state(panel.elements().at(kFirstKnob + knob)).x;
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
    auto panel = started();
    const auto elements = panel->elements();
    ASSERT_EQ(elements.size(), 9u);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        panel->set(38, c.code);
        panel->frame();
        for (std::size_t drum = 0; drum < 4; ++drum) {
            EXPECT_EQ(panel->state(elements[kFirstDrum + drum]).y, c.groups[drum]) << "drum " << drum + 1;
            EXPECT_EQ(panel->state(elements[kFirstDrum + drum]).x, 1.0);
        }
    }
}

// The key event goes out while the knob still shows its old picture; the
// knob turns after it, and only that knob.
TEST(Transponder, EachKnobSendsItsEventThenTurns) {
    for (std::size_t knob = 0; knob < std::size(kKnobs); ++knob) {
        SCOPED_TRACE(knob + 1);
        auto panel = started();
        std::vector<double> pictureAtEvent;
        panel->onKeyEvent = [&](std::uint32_t, std::uint32_t) {
            panel->runStep(host::Step::Draw);
            pictureAtEvent.push_back(knobPicture(*panel, knob));
        };
        panel->calls.clear();
        const host::Click click = panel->click(kKnobs[knob].x, kKnobs[knob].y);
        ASSERT_NE(click.rect, nullptr);
        EXPECT_EQ(click.result, 1);
        EXPECT_EQ(keyEvents(panel->calls), (KeyEvents{{kKnobs[knob].keyEvent, kKnobs[knob].value}}));
        EXPECT_EQ(pictureAtEvent, std::vector<double>{0.0});

        panel->frame();
        for (std::size_t other = 0; other < std::size(kKnobs); ++other)
            EXPECT_EQ(knobPicture(*panel, other), other == knob ? 1.0 : 0.0) << "knob " << other + 1;
        EXPECT_EQ(panel->state(panel->elements()[kFirstKnob + knob]).y, 1.0);
    }
}

TEST(Transponder, KnobPicturesWrapAfterTwelveClicks) {
    const struct {
        int clicks;
        double picture;
    } cases[] = {{1, 1}, {11, 11}, {12, 0}, {13, 1}, {25, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicks);
        auto panel = started();
        for (int i = 0; i < c.clicks; ++i) panel->click(kKnobs[2].x, kKnobs[2].y);
        panel->frame();
        EXPECT_EQ(knobPicture(*panel, 2), c.picture);
    }
}

// The counters count clicks for the life of the module, whatever the code.
TEST(Transponder, KnobsKeepTheirPicturesThroughKillAndRestart) {
    auto panel = started();
    for (int i = 0; i < 3; ++i) panel->click(kKnobs[1].x, kKnobs[1].y);
    panel->set(38, 0x7777);
    panel->stop();
    panel->start();
    panel->frame();
    EXPECT_EQ(knobPicture(*panel, 1), 3.0);
}

TEST(Transponder, OnlyTheKnobAreasAreClickable) {
    const struct {
        int x, y;
        bool hit;
    } points[] = {{77, 55, true}, {118, 99, true}, {76, 55, false}, {119, 60, false},
                  {77, 100, false}, {245, 99, true}, {246, 60, false}, {130, 20, false}};
    auto panel = started();
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(panel->hitTest(p.x, p.y) != nullptr, p.hit);
    }
}

}  // namespace
