// The airspeed indicator: two clamped needles, the tape at the speed within
// its hundred, the y pass-through, and the token-63 refresh at service code 6.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support.h"

namespace {

using host::HostCall;

// The numbers by which the tests set these two variables on the panel; 63 is also the token the
// gauge's own record must carry in the code 6 test.
enum : std::uint32_t { kAirspeed = 61, kFineAirspeed = 63 };
// Positions in the list that elements() returns. The clamp test asserts a list of four, which
// keeps index 3 in range.
enum : std::size_t { kTape = 1, kRedPointer = 2, kMainNeedle = 3 };
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<host::Panel> started() {
    auto panel = test::load("vorn_ASI");
    panel->start();
    return panel;
}

struct Clamp {
    std::uint32_t token;
    std::size_t element;
    double value, shown;
};

TEST(Airspeed, NeedlesAreClampedToTheirDials) {
    // Each dial has a value below, on, within and above its limits: 450 on the 40 to 400 dial
    // shows 400, and 40000 on the 5120 to 38500 dial shows 38500, while 38450 passes unchanged.
    const Clamp cases[] = {
        {kAirspeed, kMainNeedle, 30, 40},          {kAirspeed, kMainNeedle, 40, 40},
        {kAirspeed, kMainNeedle, 250, 250},        {kAirspeed, kMainNeedle, 400, 400},
        {kAirspeed, kMainNeedle, 450, 400},        {kAirspeed, kMainNeedle, -120, 40},
        {kFineAirspeed, kRedPointer, 1000, 5120},  {kFineAirspeed, kRedPointer, 5120, 5120},
        {kFineAirspeed, kRedPointer, 20000, 20000}, {kFineAirspeed, kRedPointer, 38450, 38450},
        {kFineAirspeed, kRedPointer, 40000, 38500}, {kFineAirspeed, kRedPointer, -1, 5120},
    };
    auto panel = started();
    const auto elements = panel->elements();
    ASSERT_EQ(elements.size(), 4u);
    for (const Clamp& c : cases) {
        SCOPED_TRACE(testing::Message() << "token " << c.token << " at " << c.value);
        panel->set(c.token, c.value);
        panel->frame();
        EXPECT_EQ(panel->state(elements[c.element]).value, c.shown);
    }
}

// NaN compares false with both limits, so a clamp made of plain comparisons lets it through. One
// rewritten with fmin and fmax would give a limit instead and fail here.
TEST(Airspeed, NotANumberPassesBothClamps) {
    auto panel = started();
    panel->set(kAirspeed, kNaN);
    panel->set(kFineAirspeed, kNaN);
    panel->frame();
    const auto elements = panel->elements();
    EXPECT_TRUE(std::isnan(panel->state(elements[kMainNeedle]).value));
    EXPECT_TRUE(std::isnan(panel->state(elements[kRedPointer]).value));
}

TEST(Airspeed, TapeShowsTheSpeedWithinItsHundred) {
    struct Case {
        double speed, tape;
    };
    const Case cases[] = {{123.4, 23.4}, {100, 0},  {99.9, 99.9},   {399.5, 99.5}, {400, 0},
                          {250, 50},     {0, 0},    {-30.5, -30.5}, {-123.4, -23.4}};
    auto panel = started();
    const ElementHeader* tape = panel->elements()[kTape];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        panel->set(kAirspeed, c.speed);
        panel->frame();
        // The remainder must match fmod to the last bit. The written figure is only near it, since
        // 123.4 less 100 is not exactly 23.4 in binary.
        EXPECT_EQ(panel->state(tape).x, std::fmod(c.speed, 100.0));
        EXPECT_NEAR(panel->state(tape).x, c.tape, 1e-9);
        // Equality takes -0.0 for 0.0, so the sign is compared apart: at 100 and 400 the tape must
        // stand at plus zero.
        EXPECT_EQ(std::signbit(panel->state(tape).x), std::signbit(c.speed));
    }
}

TEST(Airspeed, TapePassesItsYVariableThrough) {
    auto panel = started();
    auto* tape = reinterpret_cast<MovingImageElement*>(panel->elements()[kTape]);
    for (double y : {0.0, 7.5, -3.0}) {
        SCOPED_TRACE(y);
        tape->yVar.value = y;  // token 0: the host never writes it
        // Draw runs alone, so the y just written must reach the tape's state within this one step.
        panel->runStep(host::Step::Draw);
        EXPECT_EQ(panel->state(&tape->header).y, y);
    }
}

TEST(Airspeed, Code6RefreshesTheFineAirspeed) {
    // Loaded but not started: the call log is compared whole below, so any further host call would
    // fail the test.
    auto panel = test::load("vorn_ASI");
    const std::uint32_t at = test::address(panel->header()) + 0xc8;
    const auto* record = reinterpret_cast<const ModuleVar*>(at);
    // Proves that 0xc8 past the header is indeed the fine airspeed's record before its address is
    // expected in the log.
    EXPECT_EQ(record->token, kFineAirspeed);
    panel->set(kFineAirspeed, 12800);
    panel->sendServiceCode(6);
    EXPECT_EQ(panel->calls, (host::CallLog{{"variableRefresh", {at}, {}, 0}}));
    EXPECT_EQ(record->value, 12800);
}

TEST(Airspeed, LoadsNoLibraryAndTakesNoClicks) {
    auto panel = test::load("vorn_ASI", test::Sound::Present);
    panel->start();
    panel->frame();
    panel->stop();
    for (const HostCall& call : panel->calls) EXPECT_EQ(call.function, "variableRefresh");
    EXPECT_EQ(panel->loadedLibraries(), 0u);
    // The first point is spelled as a pair to give the braced list its element type.
    for (auto [x, y] : {std::pair{131, 124}, {100, 90}, {0, 0}}) EXPECT_EQ(panel->click(x, y).rect, nullptr);
}

}  // namespace
