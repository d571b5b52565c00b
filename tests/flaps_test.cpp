// The flaps position gauge: each half of the dial sends its flap key event, and
// the needle shows token 907 unchanged.
#include <gtest/gtest.h>

#include "support.h"

namespace {

// Loads the flaps gauge afresh in every test and judges it from outside, by its call log, by the
// value its second element shows and by snapshots taken before and after. Clicks are checked
// through the log, which is cleared after start so that only what the click caused is left in it.
// The needle follows only once a variable is set and a frame is run.
enum : std::uint32_t { kRightHalf = 65758, kLeftHalf = 65759, kFlapsSetting = 907 };

TEST(Flaps, EachHalfSendsItsEventOnce) {
    struct Case {
        int x, y;
        std::uint32_t event;
    };
    // Centres and corners of the two boxes (right 150,40 111x214; left 47,36 95x218).
    const Case cases[] = {{200, 150, kRightHalf}, {150, 40, kRightHalf}, {260, 253, kRightHalf},
                          {90, 150, kLeftHalf},   {47, 36, kLeftHalf},   {141, 253, kLeftHalf}};
    // The corner cases pin the last pixel inside: 150 + 111 - 1 = 260 across and 40 + 214 - 1 =
    // 253 down for the right half.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        auto panel = test::load("PropOSKflaps");
        panel->start();
        panel->calls.clear();
        const host::Click click = panel->click(c.x, c.y, 0x20000000);
        ASSERT_NE(click.rect, nullptr);
        EXPECT_EQ(click.result, 0);
        // The whole log is compared, so a second event or any other call fails too.
        EXPECT_EQ(panel->calls, (host::CallLog{{"sendKeyEvent", {c.event, 0}, {}, 0}}));
    }
}

TEST(Flaps, GapsAndEdgesTakeNoClick) {
    // Between the halves, above them, and just outside their outer edges.
    const std::pair<int, int> points[] = {{142, 100}, {145, 150}, {149, 253}, {100, 35}, {200, 35},
                                          {200, 39},  {46, 100},  {261, 100}, {100, 254}, {200, 254}};
    auto panel = test::load("PropOSKflaps");
    panel->start();
    panel->calls.clear();
    const auto before = test::snapshot(*panel);
    for (auto [x, y] : points) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(panel->hitTest(x, y), nullptr);
        EXPECT_EQ(panel->click(x, y).rect, nullptr);
    }
    EXPECT_TRUE(panel->calls.empty());
    EXPECT_EQ(test::snapshot(*panel), before);
}

TEST(Flaps, AClickDoesNotMoveTheNeedle) {
    auto panel = test::load("PropOSKflaps");
    panel->start();
    panel->set(kFlapsSetting, 20);
    panel->frame();
    // Taken after the frame, so the needle already stands at 20 and a difference can come only
    // from the clicks.
    const auto before = test::snapshot(*panel);
    panel->click(200, 150);
    panel->click(90, 150);
    EXPECT_EQ(test::snapshot(*panel), before);
    panel->frame();
    EXPECT_EQ(panel->state(panel->elements()[1]).value, 20.0);
}

TEST(Flaps, NeedleShowsTheSettingUnchanged) {
    auto panel = test::load("PropOSKflaps");
    panel->start();
    // The negative setting would expose a clamp at zero.
    for (double setting : {0.0, 10.0, 20.0, 30.0, 40.0, 50.0, 60.0, -5.0}) {
        SCOPED_TRACE(setting);
        panel->set(kFlapsSetting, setting);
        panel->frame();
        EXPECT_EQ(panel->state(panel->elements()[1]).value, setting);
    }
}

TEST(Flaps, OnlyTheFirstDrawCodeDoesAnything) {
    auto panel = test::load("PropOSKflaps", test::Sound::Present);
    for (std::uint32_t code : {0u, 4u, 6u, 12u, 13u}) {
        SCOPED_TRACE(code);
        const auto before = test::snapshot(*panel);
        panel->sendServiceCode(code);
        EXPECT_EQ(test::snapshot(*panel), before);
    }
    EXPECT_TRUE(panel->calls.empty());
    // The flag is the word directly behind the header; being a reference, it is read again after
    // code 10.
    const std::uint32_t& firstDrawFlag = *reinterpret_cast<const std::uint32_t*>(&panel->header800() + 1);
    panel->sendServiceCode(10);
    EXPECT_EQ(firstDrawFlag, 1u);
}

}  // namespace
