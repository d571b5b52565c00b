// The DME: three drums show the selected distance to a tenth, or zeros while
// the power lever is off; both levers are the module's own state and no click
// reaches the host.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support.h"

namespace {

// Elements: the background, the tens, units and tenths drums, the selector
// lever, the power lever.
enum Element : std::size_t { kTens = 1, kUnits, kTenths, kSelector, kPower };
enum : std::uint32_t { kRadio1 = 31, kRadio2 = 35 };
constexpr int kSelectorX = 178 + 23, kSelectorY = 94 + 23;
constexpr int kPowerX = 41 + 23, kPowerY = 94 + 23;

struct Digits {
    double tens, units, tenths;
    bool operator==(const Digits&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Digits& d) {
    return out << d.tens << "," << d.units << "," << d.tenths;
}

Digits drums(const host::LoadedGauge& gauge) {
    const auto elements = gauge.elements();
    return {gauge.state(elements.at(kTens)).y, gauge.state(elements.at(kUnits)).y,
            gauge.state(elements.at(kTenths)).y};
}

double lever(const host::LoadedGauge& gauge, Element which) { return gauge.state(gauge.elements().at(which)).value; }

std::unique_ptr<host::LoadedGauge> started() {
    auto gauge = test::load("oskdme");
    gauge->start();
    gauge->tick();
    return gauge;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

const struct {
    double distance;
    Digits shown;
} kDistances[] = {
    {1.27, {0, 1, 2}},             // 12.7 tenths truncate to 12
    {0.05, {0, 0, 0}},
    {9.99, {0, 9, 9}},
    {0.3, {0, 0, 3}},              // 10 x 0.3 is 3 at the simulator's 53-bit precision, not 2.99...
    {12.5, {1, 2, 5}},
    {-0.05, {0, 0, 0}},
    {-7.5, {0, 0, 0}},             // negative distances read 0
    {100.0, {10, 0, 0}},           // the tens are not limited to 9
    {123.45, {12, 3, 4}},
    {214748364.0, {21474836, 4, 0}},  // the largest tenths that fit 32 bits
    {214748365.0, {0, 0, 0}},         // past 32 bits, as the x86 conversion: read as negative
    {kNaN, {0, 0, 0}},
    {kInfinity, {0, 0, 0}},
    {-kInfinity, {0, 0, 0}},
};

TEST(Dme, DrumsShowTheRadio1DistanceInTenths) {
    auto gauge = started();
    gauge->click(kPowerX, kPowerY);
    for (const auto& c : kDistances) {
        SCOPED_TRACE(c.distance);
        gauge->set(kRadio1, c.distance);
        gauge->set(kRadio2, 55.5);
        gauge->tick();
        EXPECT_EQ(drums(*gauge), c.shown);
    }
}

TEST(Dme, PowerOffShowsZerosWhateverTheDistance) {
    auto gauge = started();
    for (const auto& c : kDistances) {
        SCOPED_TRACE(c.distance);
        gauge->set(kRadio1, c.distance);
        gauge->tick();
        EXPECT_EQ(drums(*gauge), (Digits{0, 0, 0}));
    }
}

TEST(Dme, DrumsDoNotMoveSideways) {
    auto gauge = started();
    for (Element drum : {kTens, kUnits, kTenths}) EXPECT_EQ(gauge->state(gauge->elements()[drum]).x, 1.0);
}

// The selector is read at every callback: a draw without an update already
// shows the other distance.
TEST(Dme, SelectorChangesTheSourceAtTheNextCallback) {
    auto gauge = started();
    gauge->set(kRadio1, 1.2);
    gauge->set(kRadio2, 3.4);
    gauge->click(kPowerX, kPowerY);
    gauge->tick();
    EXPECT_EQ(drums(*gauge), (Digits{0, 1, 2}));
    EXPECT_EQ(lever(*gauge, kSelector), 0.0);

    EXPECT_EQ(gauge->click(kSelectorX, kSelectorY).result, 1);
    gauge->runStep(host::Step::Draw);
    EXPECT_EQ(drums(*gauge), (Digits{0, 3, 4}));
    EXPECT_EQ(lever(*gauge, kSelector), 1.0);

    gauge->click(kSelectorX, kSelectorY);
    gauge->runStep(host::Step::Draw);
    EXPECT_EQ(drums(*gauge), (Digits{0, 1, 2}));
    EXPECT_EQ(lever(*gauge, kSelector), 0.0);
}

TEST(Dme, LeversToggleTheirFlagsAndNothingIsSent) {
    auto gauge = started();
    gauge->set(kRadio2, 7.0);
    const struct {
        int x, y;
        double selector, power;
        Digits shown;
    } clicks[] = {
        {kSelectorX, kSelectorY, 1, 0, {0, 0, 0}},  // off: the selector still moves
        {kPowerX, kPowerY, 1, 1, {0, 7, 0}},
        {kPowerX, kPowerY, 1, 0, {0, 0, 0}},
        {kSelectorX, kSelectorY, 0, 0, {0, 0, 0}},
    };
    EXPECT_EQ(lever(*gauge, kSelector), 0.0);
    EXPECT_EQ(lever(*gauge, kPower), 0.0);
    for (const auto& c : clicks) {
        const host::Click click = gauge->click(c.x, c.y);
        ASSERT_NE(click.rect, nullptr);
        EXPECT_EQ(click.result, 1);
        gauge->tick();
        EXPECT_EQ(lever(*gauge, kSelector), c.selector);
        EXPECT_EQ(lever(*gauge, kPower), c.power);
        EXPECT_EQ(drums(*gauge), c.shown);
    }
    for (const host::HostCall& call : gauge->calls) EXPECT_NE(call.function, "sendKeyEvent");
}

TEST(Dme, LeversKeepTheirStateThroughKillAndRestart) {
    auto gauge = started();
    gauge->click(kPowerX, kPowerY);
    gauge->click(kSelectorX, kSelectorY);
    gauge->set(kRadio2, 2.5);
    gauge->stop();
    gauge->start();
    gauge->tick();
    EXPECT_EQ(lever(*gauge, kPower), 1.0);
    EXPECT_EQ(lever(*gauge, kSelector), 1.0);
    EXPECT_EQ(drums(*gauge), (Digits{0, 2, 5}));
}

// The DME's two records lie 32 bytes apart: a 28-byte record and 4 zero bytes.
TEST(Dme, DistanceRecordsLieThirtyTwoBytesApart) {
    auto gauge = started();
    std::vector<std::uint32_t> records;
    for (const host::HostCall& call : gauge->calls)
        if (call.function == "variableInitialize") records.push_back(call.args.at(0));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1] - records[0], 32u);
    for (std::uint32_t record : records)
        EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(record + sizeof(ModuleVar)), 0u);
}

}  // namespace
