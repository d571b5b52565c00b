// The flaps position gauge: each half of the dial sends its flap key event, and
// the needle shows token 907 unchanged.
#include <gtest/gtest.h>

#include "support.h"

namespace {

// Checks the two click areas of the flaps gauge, its needle and its service codes. Clicks are
// judged by the rectangle they hit and the calls they leave in the host log, the needle by the
// state of element 1. The two are independent: a click sends an event, while the needle moves when
// token 907 changes and a frame is run.
enum : std::uint32_t { kRightHalf = 65758, kLeftHalf = 65759, kFlapsSetting = 907 };

TEST(Flaps, EachHalfSendsItsEventOnce) {
    struct Case {
        int x, y;
        std::uint32_t event;
    };
    // Centres and corners of the two boxes (right 150,40 111x214; left 47,36 95x218).
    const Case cases[] = {{200, 150, kRightHalf}, {150, 40, kRightHalf}, {260, 253, kRightHalf},
                          {90, 150, kLeftHalf},   {47, 36, kLeftHalf},   {141, 253, kLeftHalf}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // A new gauge for each point, so a click cannot be affected by the one before it.
        auto gauge = test::load("PropOSKflaps");
        gauge->start();
        gauge->calls.clear();
        const host::Click click = gauge->click(c.x, c.y, 0x20000000);
        ASSERT_NE(click.rect, nullptr);
        EXPECT_EQ(click.result, 0);
        EXPECT_EQ(gauge->calls, (host::CallLog{{"sendKeyEvent", {c.event, 0}, {}, 0}}));
    }
}

TEST(Flaps, GapsAndEdgesTakeNoClick) {
    // Between the halves, above them, and just outside their outer edges.
    const std::pair<int, int> points[] = {{142, 100}, {145, 150}, {149, 253}, {100, 35}, {200, 35},
                                          {200, 39},  {46, 100},  {261, 100}, {100, 254}, {200, 254}};
    auto gauge = test::load("PropOSKflaps");
    gauge->start();
    gauge->calls.clear();
    const auto before = test::snapshot(*gauge);
    for (auto [x, y] : points) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(gauge->hitTest(x, y), nullptr);
        EXPECT_EQ(gauge->click(x, y).rect, nullptr);
    }
    EXPECT_TRUE(gauge->calls.empty());
    EXPECT_EQ(test::snapshot(*gauge), before);
}

TEST(Flaps, AClickDoesNotMoveTheNeedle) {
    auto gauge = test::load("PropOSKflaps");
    gauge->start();
    gauge->set(kFlapsSetting, 20);
    gauge->tick();
    const auto before = test::snapshot(*gauge);
    gauge->click(200, 150);
    gauge->click(90, 150);
    // Compared before the next frame, to catch a change made by the click itself; the frame after
    // it then shows that the setting is still 20.
    EXPECT_EQ(test::snapshot(*gauge), before);
    gauge->tick();
    EXPECT_EQ(gauge->state(gauge->elements()[1]).value, 20.0);
}

TEST(Flaps, NeedleShowsTheSettingUnchanged) {
    auto gauge = test::load("PropOSKflaps");
    gauge->start();
    for (double setting : {0.0, 10.0, 20.0, 30.0, 40.0, 50.0, 60.0, -5.0}) {
        SCOPED_TRACE(setting);
        gauge->set(kFlapsSetting, setting);
        gauge->tick();
        EXPECT_EQ(gauge->state(gauge->elements()[1]).value, setting);
    }
}

TEST(Flaps, OnlyTheFirstDrawCodeDoesAnything) {
    // The sound library is made available on purpose: codes 4 and 12 must still make no host call,
    // so this gauge does not bind it.
    auto gauge = test::load("PropOSKflaps", test::Sound::Present);
    for (std::uint32_t code : {0u, 4u, 6u, 12u, 13u}) {
        SCOPED_TRACE(code);
        const auto before = test::snapshot(*gauge);
        gauge->sendServiceCode(code);
        EXPECT_EQ(test::snapshot(*gauge), before);
    }
    EXPECT_TRUE(gauge->calls.empty());
    // The flag is the word directly after the header. Being a reference, it is read again after
    // code 10 and shows the new value.
    const std::uint32_t& firstDrawFlag = *reinterpret_cast<const std::uint32_t*>(&gauge->header800() + 1);
    gauge->sendServiceCode(10);
    EXPECT_EQ(firstDrawFlag, 1u);
}

}  // namespace
