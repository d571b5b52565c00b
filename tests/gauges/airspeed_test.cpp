// The airspeed indicator: two clamped needles, the tape at the speed within
// its hundred, the y pass-through, and the token-63 refresh at service code 6.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support.h"

namespace {

using host::HostCall;

// Drives the airspeed indicator by setting its two speed tokens, running a tick and reading back
// what its elements show. The element constants are indexes into the gauge's element list, so they
// hold only while that order does. Most tests begin from a started gauge; the service code test
// loads its own and sends the code by hand, so that the log holds that one call alone.
enum : std::uint32_t { kAirspeed = 61, kFineAirspeed = 63 };
enum : std::size_t { kTape = 1, kRedPointer = 2, kMainNeedle = 3 };
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<host::LoadedGauge> started() {
    auto gauge = test::load("vorn_ASI");
    gauge->start();
    return gauge;
}

struct Clamp {
    std::uint32_t token;
    std::size_t element;
    double value, shown;
};

TEST(Airspeed, NeedlesAreClampedToTheirDials) {
    const Clamp cases[] = {
        {kAirspeed, kMainNeedle, 30, 40},          {kAirspeed, kMainNeedle, 40, 40},
        {kAirspeed, kMainNeedle, 250, 250},        {kAirspeed, kMainNeedle, 400, 400},
        {kAirspeed, kMainNeedle, 450, 400},        {kAirspeed, kMainNeedle, -120, 40},
        {kFineAirspeed, kRedPointer, 1000, 5120},  {kFineAirspeed, kRedPointer, 5120, 5120},
        {kFineAirspeed, kRedPointer, 20000, 20000}, {kFineAirspeed, kRedPointer, 38450, 38450},
        {kFineAirspeed, kRedPointer, 40000, 38500}, {kFineAirspeed, kRedPointer, -1, 5120},
    };
    // One gauge serves all the cases, so a needle must also come back from a limit: after 450
    // shows 400, -120 must show 40.
    auto gauge = started();
    const auto elements = gauge->elements();
    ASSERT_EQ(elements.size(), 4u);
    for (const Clamp& c : cases) {
        SCOPED_TRACE(testing::Message() << "token " << c.token << " at " << c.value);
        gauge->set(c.token, c.value);
        gauge->tick();
        EXPECT_EQ(gauge->state(elements[c.element]).value, c.shown);
    }
}

// Comparisons with NaN are false, so a clamp that replaces a value only when it is below or above
// a limit lets NaN through.
TEST(Airspeed, NotANumberPassesBothClamps) {
    auto gauge = started();
    gauge->set(kAirspeed, kNaN);
    gauge->set(kFineAirspeed, kNaN);
    gauge->tick();
    const auto elements = gauge->elements();
    EXPECT_TRUE(std::isnan(gauge->state(elements[kMainNeedle]).value));
    EXPECT_TRUE(std::isnan(gauge->state(elements[kRedPointer]).value));
}

TEST(Airspeed, TapeShowsTheSpeedWithinItsHundred) {
    struct Case {
        double speed, tape;
    };
    // The remainder keeps the sign of the speed, as fmod does: -123.4 gives -23.4, not 76.6.
    const Case cases[] = {{123.4, 23.4}, {100, 0},  {99.9, 99.9},   {399.5, 99.5}, {400, 0},
                          {250, 50},     {0, 0},    {-30.5, -30.5}, {-123.4, -23.4}};
    auto gauge = started();
    const ElementHeader* tape = gauge->elements()[kTape];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        gauge->set(kAirspeed, c.speed);
        gauge->tick();
        EXPECT_EQ(gauge->state(tape).x, std::fmod(c.speed, 100.0));
        // The tolerance is for the decimal literals: fmod(123.4, 100) is not exactly the double
        // nearest 23.4.
        EXPECT_NEAR(gauge->state(tape).x, c.tape, 1e-9);
        // Equality takes -0.0 for 0.0, so the sign bit is compared separately.
        EXPECT_EQ(std::signbit(gauge->state(tape).x), std::signbit(c.speed));
    }
}

TEST(Airspeed, TapePassesItsYVariableThrough) {
    auto gauge = started();
    auto* tape = reinterpret_cast<MovingImageElement*>(gauge->elements()[kTape]);
    for (double y : {0.0, 7.5, -3.0}) {
        SCOPED_TRACE(y);
        tape->yVar.value = y;  // token 0: the host never writes it
        gauge->runStep(host::Step::Draw);
        EXPECT_EQ(gauge->state(&tape->header).y, y);
    }
}

TEST(Airspeed, Code6RefreshesTheFineAirspeed) {
    auto gauge = test::load("vorn_ASI");
    // The record lies 0xc8 bytes past the gauge header; its address is kept as a number because
    // the log holds the call's argument that way.
    const std::uint32_t at = test::address(gauge->header()) + 0xc8;
    const auto* record = reinterpret_cast<const ModuleVar*>(at);
    EXPECT_EQ(record->token, kFineAirspeed);
    gauge->set(kFineAirspeed, 12800);
    gauge->sendServiceCode(6);
    EXPECT_EQ(gauge->calls, (host::CallLog{{"variableRefresh", {at}, {}, 0}}));
    // The value arrives through the refresh itself, as no start or tick has run before it.
    EXPECT_EQ(record->value, 12800);
}

TEST(Airspeed, LoadsNoLibraryAndTakesNoClicks) {
    // With the sound library present, loading none is the gauge's own doing. The count is read
    // after stop, when a library could have been released again, so the log check is what rules
    // out a load in between.
    auto gauge = test::load("vorn_ASI", test::Sound::Present);
    gauge->start();
    gauge->tick();
    gauge->stop();
    for (const HostCall& call : gauge->calls) EXPECT_EQ(call.function, "variableRefresh");
    EXPECT_EQ(gauge->loadedLibraries(), 0u);
    for (auto [x, y] : {std::pair{131, 124}, {100, 90}, {0, 0}}) EXPECT_EQ(gauge->click(x, y).rect, nullptr);
}

}  // namespace
