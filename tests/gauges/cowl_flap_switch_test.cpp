// The cowl flap switch: a spring-loaded lever held open or closed by a click
// until the host clock (token 1) has reached the click's clock value plus 18.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace {

using host::CallLog;
using host::HostCall;

// Drives the cowl flap switch through a test host and checks the lever frame, the key events sent
// and the variables refreshed. Most of the timing rules sit in a table of scenarios, each a list
// of steps that one loop plays on a newly loaded gauge. A step clicks a half, draws, or sets the
// clock and runs a frame; the check after it reads the lever element's state or the log of host
// calls. The gauge carries its return time from step to step, so the order within a scenario
// matters. Separate tests cover the box edges, service code 6 and the sound library.
enum : std::uint32_t { kOpenEvent = 66243, kCloseEvent = 66244 };
enum : std::uint32_t { kCowlFlapPosition = 362, kClock = 1 };
enum Frame { kCentre = 0, kOpen = 1, kClosed = 2 };

struct Box {
    int x, y, width, height;
};
// Boxes are left, top, width and height, with the far edge outside. The upper half covers x 1 to
// 88 and y 1 to 51; the lower covers x 0 to 87 and y 69 to 127. Rows 52 to 68 belong to neither.
constexpr Box kUpperHalf{1, 1, 88, 51};
constexpr Box kLowerHalf{0, 69, 88, 59};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The log entry expected for one key event, always with value 0. Tests compare it with the whole
// log, so an extra call fails as well as a wrong one.
HostCall keyEvent(std::uint32_t event) { return {"sendKeyEvent", {event, 0}, {}, 0}; }

// GoogleTest builds a new fixture for each test, so no lever position or return time passes from
// one test to the next.
class CowlFlapSwitch : public testing::Test {
protected:
    std::unique_ptr<host::LoadedGauge> gauge = test::load("vorn_cowl_flap_switch");

    ElementHeader* lever() const { return gauge->elements().at(1); }
    double leverFrame() const { return gauge->state(lever()).value; }
    std::uint8_t* header() const { return reinterpret_cast<std::uint8_t*>(gauge->header()); }
    // The offset counts bytes from the header to the start of a variable record; the place of the
    // value inside the record is added here. Copying the bytes out avoids reading a double through
    // a pointer that may not be aligned for one.
    double variableValue(std::size_t offset) const {
        double value;
        std::memcpy(&value, header() + offset + offsetof(ModuleVar, value), sizeof value);
        return value;
    }
};

// One step of a scenario: a click on a half, a frame at a clock value, or a
// draw alone (service code 10 without a refresh). `lever` is the frame shown
// after a frame or draw step.
struct Step {
    // Click steps leave clock and lever at 0, and the loop reads neither for them. The effect of a
    // click is checked by the draw or frame step that follows.
    enum Action { Draw, FrameAt, ClickOpen, ClickClose } action;
    double clock = 0;
    double lever = 0;
};
Step draw(Frame lever) { return {Step::Draw, 0, double(lever)}; }
Step at(double clock, Frame lever) { return {Step::FrameAt, clock, double(lever)}; }
const Step clickOpen{Step::ClickOpen}, clickClose{Step::ClickClose};

struct Scenario {
    const char* what;
    std::vector<Step> steps;  // after the start steps (query, install, initialize)
};

// A click takes the clock of the latest refresh, adds 18 and drops the fraction: 100.5 gives
// 118.5, kept as 118. The lever returns at the first frame whose clock is at least that value. A
// second click replaces the time: clicks at 100 and 105 first set 118, then 123, so the lever is
// still held at 118. A NaN clock compares false with every return time, so it holds the lever.
const Scenario kScenarios[] = {
    {"a click before the first refresh reads clock 0 and returns at 18",
     {draw(kCentre), clickOpen, at(17.9, kOpen), at(18, kCentre)}},
    {"a click at 100 returns on reaching 118, not at 117.9",
     {draw(kCentre), at(100, kCentre), clickOpen, at(117, kOpen), at(117.9, kOpen), at(118, kCentre), at(119, kCentre)}},
    {"a click at 100.5 truncates its return time to 118",
     {draw(kCentre), at(100.5, kCentre), clickClose, at(117.99, kClosed), at(118, kCentre)}},
    {"a clock that steps over the return time still returns the lever",
     {draw(kCentre), at(100, kCentre), clickClose, at(117.9, kClosed), at(118.5, kCentre)}},
    {"a clock that jumps far past the return time returns the lever",
     {draw(kCentre), at(100, kCentre), clickOpen, at(5000, kCentre)}},
    {"up then down before spring-back shows down and keeps the second return time",
     {draw(kCentre), at(100, kCentre), clickOpen, at(105, kOpen), clickClose, at(118, kClosed), at(122.9, kClosed),
      at(123, kCentre)}},
    {"a second click on the same half sets a new return time",
     {draw(kCentre), at(100, kCentre), clickOpen, at(110, kOpen), clickOpen, at(118, kOpen), at(128, kCentre)}},
    {"the first code 10 centres a lever clicked before it", {clickOpen, draw(kCentre), at(0, kCentre)}},
    {"later code 10s change nothing", {draw(kCentre), at(100, kCentre), clickOpen, draw(kOpen), at(117, kOpen),
                                       draw(kOpen), at(118, kCentre)}},
    {"a NaN clock holds the lever until the clock is a number again",
     {draw(kCentre), at(kNaN, kCentre), clickOpen, at(kNaN, kOpen), at(0, kCentre)}},
    {"the largest return time, 2147483647, is kept",
     {draw(kCentre), at(2147483629, kCentre), clickOpen, at(2147483646.5, kOpen), at(2147483647, kCentre)}},
    // Beyond the int32 range the return time is INT32_MIN: any later number returns the lever.
    {"a return time just past the int32 range returns at the next refresh",
     {draw(kCentre), at(2147483630, kCentre), clickClose, at(2147483630, kCentre)}},
    {"an infinite clock returns at the next refresh",
     {draw(kCentre), at(kInfinity, kCentre), clickOpen, at(kInfinity, kCentre)}},
    {"a clock far below the int32 range holds until it reaches INT32_MIN",
     {draw(kCentre), at(-3e9, kCentre), clickOpen, at(-2147483649.0, kOpen), at(-2147483648.0, kCentre)}},
};

TEST_F(CowlFlapSwitch, StateTable) {
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.what);
        // Replaces the gauge from the fixture, so that each scenario begins before the first code
        // 10 and with no click pending.
        gauge = test::load("vorn_cowl_flap_switch");
        gauge->start();
        for (std::size_t n = 0; n < scenario.steps.size(); ++n) {
            const Step& step = scenario.steps[n];
            SCOPED_TRACE(testing::Message() << "step " << n);
            // Cleared before each step, so the comparison after a click sees that click's calls
            // and not the refreshes of earlier frames.
            gauge->calls.clear();
            switch (step.action) {
                case Step::Draw:
                    // Draws without refreshing the variables, so the gauge still works with the
                    // clock of the last frame.
                    gauge->runStep(host::Step::Draw);
                    EXPECT_EQ(leverFrame(), step.lever);
                    break;
                case Step::FrameAt:
                    // The clock must be set before the tick, because the gauge sees the new value
                    // through the refresh made in that frame.
                    gauge->set(kClock, step.clock);
                    gauge->tick();
                    EXPECT_EQ(leverFrame(), step.lever);
                    break;
                case Step::ClickOpen:
                case Step::ClickClose: {
                    const bool opening = step.action == Step::ClickOpen;
                    const Box& half = opening ? kUpperHalf : kLowerHalf;
                    // Aims at the middle of the half: (45, 26) for the upper one and (44, 98) for
                    // the lower.
                    const host::Click click = gauge->click(half.x + half.width / 2, half.y + half.height / 2);
                    EXPECT_EQ(click.result, 0);
                    EXPECT_EQ(gauge->calls, CallLog{keyEvent(opening ? kOpenEvent : kCloseEvent)});
                    break;
                }
            }
        }
    }
}

TEST_F(CowlFlapSwitch, EveryPointOfAHalfSendsItsEventAndHoldsTheLever) {
    const struct {
        Box half;
        std::uint32_t event;
        Frame lever;
    } halves[] = {{kUpperHalf, kOpenEvent, kOpen}, {kLowerHalf, kCloseEvent, kClosed}};
    gauge->start();
    // Uses up the first code 10 before any click; otherwise it would centre the lever that the
    // first click had just moved.
    gauge->tick();
    for (const auto& [b, event, shown] : halves) {
        // The four corner pixels. The last one inside is start plus size minus 1, so the upper
        // half ends at (88, 51).
        const std::pair<int, int> points[] = {{b.x, b.y},
                                              {b.x + b.width - 1, b.y},
                                              {b.x, b.y + b.height - 1},
                                              {b.x + b.width - 1, b.y + b.height - 1}};
        for (const auto& [x, y] : points) {
            SCOPED_TRACE(testing::Message() << "at (" << x << ", " << y << ")");
            gauge->calls.clear();
            const host::Click click = gauge->click(x, y, 0xffffffff);
            EXPECT_EQ(click.result, 0);
            EXPECT_EQ(gauge->calls, CallLog{keyEvent(event)});
            // The clock is not set in this test, so no time passes between clicks and the lever is
            // still held when its frame is read.
            gauge->tick();
            EXPECT_EQ(leverFrame(), shown);
        }
    }
}

TEST_F(CowlFlapSwitch, AClickBetweenOrBesideTheHalvesDoesNothing) {
    // Rows 52 and 68 touch the two halves from the gap between them. Column 89 is just right of
    // the upper half, column 88 just right of the lower one, and row 128 just below it.
    const std::pair<int, int> points[] = {{40, 52}, {40, 60}, {40, 68}, {0, 0}, {89, 10}, {88, 100}, {40, 128}};
    gauge->start();
    gauge->tick();
    test::expectClicksDoNothing(*gauge, points);
}

// The lever shows the gauge's own state; its variable (token 0) is never read.
TEST_F(CowlFlapSwitch, TheLeverCallbackIgnoresItsOwnVariable) {
    auto& icon = *reinterpret_cast<IconElement*>(lever());
    gauge->start();
    // Were this value read, 2 would show the closed frame now, and the 0 written after the click
    // would show the centre instead of the open frame.
    icon.variable.value = 2;
    gauge->tick();
    EXPECT_EQ(leverFrame(), kCentre);
    gauge->click(40, 20);
    icon.variable.value = 0;
    gauge->tick();
    EXPECT_EQ(leverFrame(), kOpen);
}

TEST_F(CowlFlapSwitch, Code6RefreshesTheThreeVariablesInOrder) {
    gauge->set(kCowlFlapPosition, 0.25);
    gauge->set(kClock, 42);
    gauge->sendServiceCode(6);
    const std::uint32_t h = test::address(header());
    const auto refresh = [](std::uint32_t at) { return HostCall{"variableRefresh", {at}, {}, 0}; };
    // The records follow each other 28 bytes apart. The position and the clock, set above, turn up
    // in the first and third; the middle one belongs to neither token and stays 0.
    EXPECT_EQ(gauge->calls, (CallLog{refresh(h + 0xc8), refresh(h + 0xe4), refresh(h + 0x100)}));
    EXPECT_EQ(variableValue(0xc8), 0.25);
    EXPECT_EQ(variableValue(0xe4), 0.0);
    EXPECT_EQ(variableValue(0x100), 42.0);
}

// Variant 2: the sound library from code 4 to code 12 as well.
TEST_F(CowlFlapSwitch, BindsTheSoundLibrary) {
    // Loads a second gauge, because the one in the fixture was loaded without asking for the sound
    // library.
    auto bound = test::load("vorn_cowl_flap_switch", test::Sound::Present);
    bound->start();
    EXPECT_EQ(test::functions(bound->calls),
              (std::vector<std::string>{"LoadLibraryA", "GetProcAddress", "GetProcAddress"}));
    EXPECT_EQ(bound->loadedLibraries(), 1u);
    bound->stop();
    EXPECT_EQ(bound->loadedLibraries(), 0u);
}

}  // namespace
