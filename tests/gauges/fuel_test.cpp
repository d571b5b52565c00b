// The fuel quantity dials: free-standing variables refreshed at service code 6
// in member order, and a needle showing numerator / denominator.
#include <gtest/gtest.h>

#include "support.h"

namespace {

struct FuelGauge {
    const char* name;
    std::vector<std::uint32_t> variables;  // in the order they lie from header +0xc8
    // Tokens of the two variables the needle divides. Both are also in the list above, and they
    // are its last pair in each row of the table.
    std::uint32_t numerator, denominator;
};

const FuelGauge kFuelGauges[] = {
    {"PropOSKLeftFuel", {304, 292}, 304, 292},
    {"PropOSKRightFuel", {304, 292, 303, 298}, 303, 298},
    {"PropOSKLeftFuelVX", {304, 292, 303, 298, 305, 290}, 305, 290},
    {"PropOSKRightFuelVX", {304, 292, 303, 298, 305, 290}, 305, 290},
};

void PrintTo(const FuelGauge& gauge, std::ostream* out) { *out << gauge.name; }

constexpr std::size_t kNeedle = 1;

double needleValue(const host::LoadedGauge& gauge) { return gauge.state(gauge.elements()[kNeedle]).value; }

class Fuel : public testing::TestWithParam<FuelGauge> {};

// The records are found by address arithmetic from the header, so this test pins their layout as
// well as the order of the calls.
TEST_P(Fuel, Code6RefreshesTheVariablesInOrder) {
    auto gauge = test::load(GetParam().name);
    const std::uint32_t header = test::address(gauge->header());
    host::CallLog expected;
    for (std::size_t i = 0; i < GetParam().variables.size(); ++i) {
        // Records lie 28 bytes apart: the first at +0xc8, the second at +0xe4, the third at
        // +0x100.
        const std::uint32_t at = header + 0xc8 + 28 * static_cast<std::uint32_t>(i);
        expected.push_back({"variableRefresh", {at}, {}, 0});
        EXPECT_EQ(reinterpret_cast<const ModuleVar*>(at)->token, GetParam().variables[i]) << i;
    }
    // Each token gets its own value, 304.5 for 304 and 292.5 for 292, so a value stored in the
    // wrong record shows up below.
    for (std::uint32_t token : GetParam().variables) gauge->set(token, token + 0.5);
    gauge->sendServiceCode(6);
    // Comparing the whole log also catches an extra, missing or swapped refresh.
    EXPECT_EQ(gauge->calls, expected);
    for (std::size_t i = 0; i < GetParam().variables.size(); ++i) {
        const auto* record = reinterpret_cast<const ModuleVar*>(expected[i].args[0]);
        EXPECT_EQ(record->value, GetParam().variables[i] + 0.5) << i;
    }
}

TEST_P(Fuel, NeedleShowsTheRatio) {
    struct Case {
        double numerator, denominator, shown;
    };
    // The ratio is not clamped: 600 / 400 shows 1.5 and -40 / 400 shows -0.1. A zero denominator
    // of either sign shows 0 instead of infinity or NaN. The comparison is exact, so 1 / 3 must
    // come out as the very same double.
    const Case cases[] = {
        {0, 400, 0.0},      {400, 400, 1.0},  {100, 400, 0.25}, {1, 3, 1.0 / 3.0},
        {600, 400, 1.5},    {-40, 400, -0.1}, {0, 0, 0.0},      {250, 0, 0.0},
        {-250, 0, 0.0},     {250, -0.0, 0.0}, {5, -10, -0.5},
    };
    auto gauge = test::load(GetParam().name);
    gauge->start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numerator << " / " << c.denominator);
        gauge->set(GetParam().numerator, c.numerator);
        gauge->set(GetParam().denominator, c.denominator);
        // Setting a variable changes only the host's side; the gauge's records follow at the
        // refresh within the tick.
        gauge->tick();
        EXPECT_EQ(needleValue(*gauge), c.shown);
    }
}

TEST_P(Fuel, BeforeTheFirstRefreshTheNeedleRestsOnEmpty) {
    auto gauge = test::load(GetParam().name);
    for (std::uint32_t token : GetParam().variables) gauge->set(token, 100.0);
    // Draw runs alone, without start or refresh. Reading the host directly would give 100 / 100 =
    // 1, so a 0 shows that the needle uses the gauge's own records.
    gauge->runStep(host::Step::Draw);
    EXPECT_EQ(needleValue(*gauge), 0.0);
    EXPECT_TRUE(gauge->calls.empty());
}

TEST_P(Fuel, OtherVariablesDoNotMoveTheNeedle) {
    auto gauge = test::load(GetParam().name);
    gauge->start();
    gauge->set(GetParam().numerator, 50.0);
    gauge->set(GetParam().denominator, 200.0);
    // Tokens the gauge does not carry are set too. Using one of the 7s by mistake would give 7 /
    // 200 or 50 / 7 instead of 0.25.
    for (std::uint32_t token : {304u, 292u, 303u, 298u, 305u, 290u})
        if (token != GetParam().numerator && token != GetParam().denominator) gauge->set(token, 7.0);
    gauge->tick();
    EXPECT_EQ(needleValue(*gauge), 0.25);
}

TEST_P(Fuel, SoundCodesAndClicksDoNothing) {
    // With the library available, an attempt to bind it would show in the call log.
    auto gauge = test::load(GetParam().name, test::Sound::Present);
    const auto before = test::snapshot(*gauge);
    gauge->sendServiceCode(4);
    gauge->sendServiceCode(12);
    for (auto [x, y] : {std::pair{147, 193}, {71, 105}, {228, 104}}) EXPECT_EQ(gauge->click(x, y).rect, nullptr);
    EXPECT_TRUE(gauge->calls.empty());
    EXPECT_EQ(gauge->loadedLibraries(), 0u);
    EXPECT_EQ(test::snapshot(*gauge), before);
}

INSTANTIATE_TEST_SUITE_P(Members, Fuel, testing::ValuesIn(kFuelGauges),
                         [](const testing::TestParamInfo<FuelGauge>& info) { return std::string(info.param.name); });

TEST(FuelVX, BothTanksShowTheSameValue) {
    auto left = test::load("PropOSKLeftFuelVX");
    auto right = test::load("PropOSKRightFuelVX");
    // Each pair has its own ratio: 10 / 20 = 0.5, 30 / 40 = 0.75 and 30 / 80 = 0.375. The expected
    // value therefore tells which pair was divided.
    const std::pair<std::uint32_t, double> values[] = {{304, 10}, {292, 20}, {303, 30}, {298, 40}, {305, 30}, {290, 80}};
    for (auto* gauge : {left.get(), right.get()}) {
        gauge->start();
        for (auto [token, value] : values) gauge->set(token, value);
        gauge->tick();
    }
    EXPECT_EQ(needleValue(*left), 0.375);
    EXPECT_EQ(needleValue(*right), 0.375);
}

}  // namespace
