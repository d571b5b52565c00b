// What the three radio gauges share: their routines hand each step to the
// host's element services, hand the mouse list over after the tree is
// installed and take it back before the tree is killed, and the DME adds its
// two free-standing variables at initialize and update.
#include <gtest/gtest.h>

#include "support.h"

namespace {

using host::CallLog;
using host::Step;
using test::address;

struct Radio {
    const char* name;
    // Empty for a radio whose initialize and update steps call nothing beyond the element service.
    std::vector<std::uint32_t> freeStandingTokens;  // in call order
};

const Radio kRadios[] = {{"oskxpnd", {}}, {"osknav2", {}}, {"oskdme", {31, 35}}};

void PrintTo(const Radio& radio, std::ostream* out) { *out << radio.name; }

// Runs one step and returns only the calls it added, leaving the log itself uncleared. The start
// is kept as an index because growth of the log could invalidate an iterator.
CallLog callsOf(host::LoadedGauge& gauge, Step step, std::uint32_t hostValue = 0) {
    const std::size_t first = gauge.calls.size();
    gauge.runStep(step, hostValue);
    return {gauge.calls.begin() + static_cast<std::ptrdiff_t>(first), gauge.calls.end()};
}

// The empty text and zero result take part in the comparison, so an expected service call must
// also have returned 0.
host::HostCall service(const char* function, std::vector<std::uint32_t> args) {
    return {function, std::move(args), {}, 0};
}

StaticImageElement610& rootOf(host::LoadedGauge& gauge) { return *reinterpret_cast<StaticImageElement610*>(gauge.root()); }

class RadioFrame : public testing::TestWithParam<Radio> {
protected:
    // Each test gets a freshly loaded gauge, on which no step has run yet.
    void SetUp() override { gauge = test::load(GetParam().name); }
    std::uint32_t root() const { return address(gauge->root()); }
    std::uint32_t header() const { return address(gauge->header()); }
    std::unique_ptr<host::LoadedGauge> gauge;
};

TEST_P(RadioFrame, RootSlotHoldsTheRootThenAZeroWord) {
    ElementHeader** slot = gauge->header610().rootSlot;
    EXPECT_EQ(slot[0], gauge->root());
    EXPECT_EQ(slot[1], nullptr);
}

TEST_P(RadioFrame, PlainStepsForwardTheRootAndTheHostValue) {
    EXPECT_EQ(callsOf(*gauge, Step::Query), (CallLog{service("elementsQuery", {root()})}));
    // Generate and draw come after install in the lifecycle; the calls install makes are dropped
    // here because a later test checks them.
    callsOf(*gauge, Step::Install);
    EXPECT_EQ(callsOf(*gauge, Step::Generate, 0xdeadbeef),
              (CallLog{service("elementsGenerate", {root(), 0xdeadbeef})}));
    EXPECT_EQ(callsOf(*gauge, Step::Draw), (CallLog{service("elementsDraw", {root()})}));
}

TEST_P(RadioFrame, InstallHandsOverTheMouseListWithTheImageTheHostFilledIn) {
    // Zero before install, so the address found afterwards must have been written during the step.
    // A gauge that read the field too early would pass 0 + 4 to the mouse list.
    EXPECT_EQ(rootOf(*gauge).hostImage, 0u);
    const CallLog calls = callsOf(*gauge, Step::Install, 0x1234);

    // The host wrote hostImage during elementsInstall; the gauge passes what
    // it then held, plus 4.
    const std::uint32_t image = address(&gauge->hostImage());
    EXPECT_EQ(rootOf(*gauge).hostImage, image);
    ASSERT_NE(gauge->mouseList(), nullptr);
    const std::uint32_t list = address(gauge->mouseList());
    // The order matters: the image exists only once elementsInstall has run, and the list is
    // installed before it is initialized.
    EXPECT_EQ(calls, (CallLog{service("elementsInstall", {root(), 0x1234}),
                              service("mouseListInstall", {list, header(), image + 4}),
                              service("mouseListInitialize", {list, header()})}));
}

TEST_P(RadioFrame, KillTakesTheMouseListBackBeforeTheTree) {
    gauge->start();
    // The address has to be taken before the kill, since the gauge reports no mouse list
    // afterwards.
    const std::uint32_t list = address(gauge->mouseList());
    EXPECT_EQ(callsOf(*gauge, Step::Kill),
              (CallLog{service("mouseListRemove", {list, header()}), service("elementsKill", {root()})}));
    EXPECT_EQ(gauge->mouseList(), nullptr);
}

// Initialize binds and update refreshes the free-standing variables, in
// order, after the element service.
TEST_P(RadioFrame, InitializeAndUpdateAddOnlyTheFreeStandingVariables) {
    const struct {
        Step step;
        const char* elementService;
        const char* variableService;
    } steps[] = {{Step::Initialize, "elementsInitialize", "variableInitialize"},
                 {Step::Update, "elementsUpdate", "variableRefresh"}};
    // Both steps run on one gauge, initialize before update, after the query and install that
    // precede them in the lifecycle.
    callsOf(*gauge, Step::Query);
    callsOf(*gauge, Step::Install);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.elementService);
        const CallLog calls = callsOf(*gauge, step.step);
        // Fatal on mismatch because the entries are indexed below. The DME makes 1 + 2 = 3 calls,
        // the other two radios one each.
        ASSERT_EQ(calls.size(), 1 + GetParam().freeStandingTokens.size());
        EXPECT_EQ(calls[0], service(step.elementService, {root()}));
        for (std::size_t i = 0; i < GetParam().freeStandingTokens.size(); ++i) {
            const host::HostCall& call = calls[1 + i];
            EXPECT_EQ(call.function, step.variableService);
            ASSERT_EQ(call.args.size(), 1u);
            // The logged argument is the address of the gauge's own record, so its token tells
            // which variable was passed.
            const auto* variable = reinterpret_cast<const ModuleVar*>(call.args[0]);
            EXPECT_EQ(variable->token, GetParam().freeStandingTokens[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Radios, RadioFrame, testing::ValuesIn(kRadios),
                         [](const testing::TestParamInfo<Radio>& info) { return std::string(info.param.name); });

}  // namespace
