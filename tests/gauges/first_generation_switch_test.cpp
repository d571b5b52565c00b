// The five first-generation switches, each driven through its own gauge
// routines, its click box, its lever and its GaugeCallback.
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "support.h"

namespace {

using host::CallLog;
using host::HostCall;
using host::Step;

// Runs the same checks on five switches that differ in their token, key event, click box and plate
// size. Each test loads one switch and drives it from outside: through its seven step routines, by
// clicks, by setting its variable or by sending service codes. The results are read from the log
// of host calls, the lever's state and the flag word behind the header. Snapshots catch changes to
// the gauge that a test does not expect. The step routines are checked twice, first with the
// original root and then after the root has been redirected.
struct Box {
    int x, y, width, height;
};

struct Switch {
    const char* name;
    std::uint32_t token;
    std::uint32_t keyEvent;
    Box clickBox;
    int plateWidth, plateHeight;
};

void PrintTo(const Switch& member, std::ostream* out) { *out << member.name; }

const Switch kSwitches[] = {
    {"qelt_bat_mstr", 364, 66241, {3, 2, 73, 128}, 80, 135},
    {"qelt_avi_mstr", 773, 66293, {3, 1, 74, 132}, 80, 135},
    {"qelt_bcn_lgt", 368, 66239, {3, 2, 61, 127}, 68, 132},
    {"qelt_lnd_lgt", 14, 65751, {1, 1, 63, 125}, 68, 132},
    {"qelt_nav_lgt", 619, 66379, {2, 1, 62, 127}, 68, 132},
};

// Builds an expected log entry with no text argument and result 0. Log comparisons are exact, so a
// call that returned something else would not match.
HostCall call(const char* function, std::vector<std::uint32_t> args) { return {function, std::move(args), {}, 0}; }

// Install and generate get different values, so a routine that passed on the wrong one, or dropped
// it, would show in the log.
constexpr std::uint32_t kInstallValue = 0xdeadbeef;
constexpr std::uint32_t kGenerateValue = 0xffffffff;

// Goes through the gauge's whole life in order, from query to kill. The expected log lists the
// services in the same order, so the two must change together.
void runEveryStep(host::LoadedGauge& gauge) {
    gauge.runStep(Step::Query);
    gauge.runStep(Step::Install, kInstallValue);
    gauge.runStep(Step::Initialize);
    gauge.runStep(Step::Update);
    gauge.runStep(Step::Generate, kGenerateValue);
    gauge.runStep(Step::Draw);
    gauge.runStep(Step::Kill);
}

// Every step reaches the host's element service of that step with the root
// alone, or with the root and the host's value for install and generate.
CallLog forwardedSteps(const ElementHeader* root) {
    const std::uint32_t r = test::address(root);
    return {call("elementsQuery", {r}),    call("elementsInstall", {r, kInstallValue}),
            call("elementsInitialize", {r}), call("elementsUpdate", {r}),
            call("elementsGenerate", {r, kGenerateValue}), call("elementsDraw", {r}),
            call("elementsKill", {r})};
}

class FirstGenerationSwitch : public testing::TestWithParam<Switch> {
protected:
    std::unique_ptr<host::LoadedGauge> gauge = test::load(GetParam().name);

    ElementHeader* background() const { return gauge->elements().at(0); }
    ElementHeader* lever() const { return gauge->elements().at(1); }
    // Reads the 32-bit word 0xc4 bytes past the start of the header anew at each call, so a test
    // can compare it before and after a service code.
    std::uint32_t firstDrawFlag() const {
        return *reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(&gauge->header800()) +
                                                       0xc4);
    }
};

TEST_P(FirstGenerationSwitch, EveryRoutineForwardsTheRootToItsService) {
    runEveryStep(*gauge);
    EXPECT_EQ(gauge->calls, forwardedSteps(background()));
}

// Redirections of the root, made between calls; the routines must follow them.
struct Redirection {
    const char* what;
    void (*apply)(GaugeHeader& header, ElementHeader* lever);
};

// There are two levels to follow: the header points to a slot, and the slot points to the root.
// The first entry changes what the slot holds; the second points the header at another slot, whose
// first entry is the lever. A routine that kept either pointer from an earlier call would fail one
// of them.
const Redirection kRedirections[] = {
    {"the pointer held in the root slot", [](GaugeHeader& h, ElementHeader* lever) { *h.rootSlot = lever; }},
    // The background's child list holds the lever, then null.
    {"the header's root slot word", [](GaugeHeader& h, ElementHeader*) { h.rootSlot = (*h.rootSlot)->children; }},
};

TEST_P(FirstGenerationSwitch, RoutinesReadTheRootAtEveryCall) {
    for (const Redirection& redirection : kRedirections) {
        SCOPED_TRACE(redirection.what);
        // Each redirection gets its own gauge, because it alters the gauge's memory for good and
        // would spoil the next case.
        auto fresh = test::load(GetParam().name);
        // A full run before the change gives a routine the chance to remember the old root, which
        // the second run would then reveal.
        runEveryStep(*fresh);
        // Fetched before the redirection, while the root is still the background and the lever is
        // its child.
        ElementHeader* lever = fresh->elements().at(1);
        redirection.apply(fresh->header800(), lever);
        fresh->calls.clear();
        runEveryStep(*fresh);
        EXPECT_EQ(fresh->calls, forwardedSteps(lever));
    }
}

TEST_P(FirstGenerationSwitch, AClickInTheBoxSendsTheKeyEventWithValue0) {
    const Switch& member = GetParam();
    const Box b = member.clickBox;
    // The four corners and the middle. For qelt_bat_mstr the box runs from (3, 2) to (75, 129),
    // with (39, 66) as the middle.
    const std::pair<int, int> points[] = {{b.x, b.y},
                                          {b.x + b.width - 1, b.y},
                                          {b.x, b.y + b.height - 1},
                                          {b.x + b.width - 1, b.y + b.height - 1},
                                          {b.x + b.width / 2, b.y + b.height / 2}};
    gauge->start();
    // The same event with value 0 is expected whatever the variable holds, even halfway at 0.5:
    // the click does not depend on the switch position.
    for (double position : {0.0, 1.0, 0.5}) {
        gauge->set(member.token, position);
        gauge->tick();
        for (std::uint32_t mouseFlags : {0u, 1u, 0x20000000u, 0xffffffffu}) {
            for (const auto& [x, y] : points) {
                SCOPED_TRACE(testing::Message() << "position " << position << ", flags " << mouseFlags << ", at ("
                                                << x << ", " << y << ")");
                gauge->calls.clear();
                // Taken after the tick, so the comparison below covers the click alone.
                const auto before = test::snapshot(*gauge);
                const host::Click click = gauge->click(x, y, mouseFlags);
                EXPECT_EQ(click.rect, gauge->mouseList() + 1);
                EXPECT_EQ(click.result, 0);
                EXPECT_EQ(gauge->calls, CallLog{call("sendKeyEvent", {member.keyEvent, 0})});
                EXPECT_EQ(test::snapshot(*gauge), before);
                // The click sends an event but does not write the variable; the host's value must
                // be what the test set.
                EXPECT_EQ(gauge->get(member.token), position);
            }
        }
    }
}

TEST_P(FirstGenerationSwitch, AClickOnThePlateOutsideTheBoxDoesNothing) {
    const Switch& member = GetParam();
    const Box b = member.clickBox;
    // One pixel outside each side of the box, then two opposite corners of the plate. For
    // qelt_bat_mstr the first four are (2, 2), (76, 2), (3, 1) and (3, 130).
    const std::pair<int, int> points[] = {{b.x - 1, b.y},
                                          {b.x + b.width, b.y},
                                          {b.x, b.y - 1},
                                          {b.x, b.y + b.height},
                                          {0, 0},
                                          {member.plateWidth - 1, member.plateHeight - 1}};
    gauge->start();
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(testing::Message() << "at (" << x << ", " << y << ")");
        // Guards the table: a point off the plate would hit nothing anyway and prove nothing about
        // the box.
        ASSERT_TRUE(x >= 0 && x < member.plateWidth && y >= 0 && y < member.plateHeight);
        gauge->calls.clear();
        const auto before = test::snapshot(*gauge);
        const host::Click click = gauge->click(x, y);
        EXPECT_EQ(click.rect, nullptr);
        EXPECT_TRUE(gauge->calls.empty());
        EXPECT_EQ(test::snapshot(*gauge), before);
    }
}

TEST_P(FirstGenerationSwitch, TheLeverShowsTheVariableUnchanged) {
    gauge->start();
    // Values beyond 0 and 1 show that the lever's value is neither limited nor rounded to a frame
    // number.
    for (double value : {0.0, 1.0, 0.5, -3.0, 2.0, 65536.25}) {
        SCOPED_TRACE(value);
        gauge->set(GetParam().token, value);
        gauge->tick();
        EXPECT_EQ(gauge->state(lever()).value, value);
    }
}

TEST_P(FirstGenerationSwitch, ServiceCode10SetsTheFlagOnce) {
    EXPECT_EQ(firstDrawFlag(), 0u);
    gauge->sendServiceCode(10);
    EXPECT_EQ(firstDrawFlag(), 1u);
    // The flag is already 1 here, so repeating the code must leave the whole snapshot unchanged.
    const auto before = test::snapshot(*gauge);
    gauge->sendServiceCode(10);
    EXPECT_EQ(test::snapshot(*gauge), before);
    EXPECT_TRUE(gauge->calls.empty());
}

TEST_P(FirstGenerationSwitch, OtherServiceCodesChangeNothing) {
    const std::uint32_t codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 100, 0x7fffffff, 0xffffffff};
    // The first pass runs with the flag clear and the second with it set. Code 10 at the end of a
    // pass makes the change; after the second pass it finds the flag already set.
    for (std::uint32_t expectedFlag : {0u, 1u}) {
        for (std::uint32_t code : codes) {
            SCOPED_TRACE(testing::Message() << "code " << code << ", flag " << expectedFlag);
            const auto before = test::snapshot(*gauge);
            gauge->sendServiceCode(code);
            EXPECT_EQ(test::snapshot(*gauge), before);
            EXPECT_EQ(firstDrawFlag(), expectedFlag);
        }
        gauge->sendServiceCode(10);  // the same codes once the flag is set
    }
    EXPECT_TRUE(gauge->calls.empty());
}

// Gauge names serve as test name suffixes, so they must stay unique and free of characters other
// than letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Gauges, FirstGenerationSwitch, testing::ValuesIn(kSwitches),
                         [](const testing::TestParamInfo<Switch>& info) { return std::string(info.param.name); });

}  // namespace
