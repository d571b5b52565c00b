// Clicks on the workbench: hit-testing through nested parents and gaps, the
// simulation's answers to the key events, and the picture following them.
#include <map>

#include <gtest/gtest.h>

#include "host/panel/click_report.h"
#include "support.h"

namespace {

using host::Panel;

// A panel of one gauge: its coordinates are the gauge's own.
std::unique_ptr<Panel> bench(const std::string& gauge) {
    return std::make_unique<Panel>(test::gaugePath(gauge), Panel::Options{test::emptyDir()});
}

const host::PlacedGauge& gaugeOf(const Panel& panel) { return panel.gauges().front(); }

std::vector<std::uint32_t> keyEvents(const host::ClickResult& click) {
    std::vector<std::uint32_t> events;
    for (const host::HostCall& call : click.calls)
        if (call.function == "sendKeyEvent") events.push_back(call.args.at(0));
    return events;
}

// The radios nest each control's areas in a parent whose box moves them; the
// first and last pixels of an area take the click, the pixels beside it do not.
TEST(HitTest, NestedParentsGapsAndEdges) {
    struct Case {
        const char* gauge;
        int x, y;
        std::vector<std::uint32_t> events;
    };
    const Case cases[] = {
        // Transponder knob 1: parent 77, 55 (42 x 45), its child 0, 0 covering it.
        {"oskxpnd", 77, 55, {65651}},
        {"oskxpnd", 118, 99, {65651}},
        {"oskxpnd", 76, 60, {}},
        {"oskxpnd", 118, 100, {}},
        {"oskxpnd", 120, 55, {65652}},  // knob 2's parent starts at 120
        {"oskxpnd", 119, 70, {}},
        // NAV2 megahertz knob: parent 103, 60; halves at 0 and 35 inside it.
        {"osknav2", 103, 60, {65644}},
        {"osknav2", 137, 89, {65644}},
        {"osknav2", 138, 60, {65645}},
        {"osknav2", 172, 89, {65645}},
        {"osknav2", 173, 70, {}},
        // NAV2 course knob: parent 190, 100; halves at 0 and 29.
        {"osknav2", 218, 120, {65664}},
        {"osknav2", 219, 120, {65665}},
        // DME levers: a parent with one child each.
        {"oskdme", 178, 94, {}},  // no key event: the lever is the gauge's own state
        // Deice: gaps of one or two pixels between switches, and the edges.
        {"PropOSKdeice", 60, 50, {66337}},
        {"PropOSKdeice", 61, 50, {}},
        {"PropOSKdeice", 62, 50, {}},
        {"PropOSKdeice", 63, 50, {66338}},
        {"PropOSKdeice", 6, 50, {}},
        {"PropOSKdeice", 369, 50, {66487}},
        {"PropOSKdeice", 370, 50, {}},
        // The band between the cowl flap switch's halves.
        {"vorn_cowl_flap_switch", 40, 51, {66243}},
        {"vorn_cowl_flap_switch", 40, 52, {}},
        {"vorn_cowl_flap_switch", 40, 68, {}},
        {"vorn_cowl_flap_switch", 40, 69, {66244}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gauge) + " at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        auto b = bench(c.gauge);
        const host::ClickResult click = b->click(c.x, c.y);
        EXPECT_EQ(keyEvents(click), c.events);
    }
}

TEST(HitTest, DmeLeverAreaReachesItsHandlerThroughTheParent) {
    auto b = bench("oskdme");
    const host::ClickResult click = b->click(178 + 45, 94 + 45);
    ASSERT_TRUE(click.area);
    EXPECT_EQ(click.handlerResult, 1);
    EXPECT_FALSE(b->click(178 + 46, 94 + 45).area);
}

// A click sends the switch's key event; the simulation flips the variable, and
// the next picture is the one the gauge shows with that variable set.
TEST(Clicks, TheSimulationAnswersAndThePictureFollows) {
    struct Case {
        const char* gauge;
        int x, y;
        std::uint32_t event, token;
    };
    const Case cases[] = {
        {"qelt_bat_mstr", 40, 60, 66241, 364},   {"qelt_nav_lgt", 30, 60, 66379, 619},
        {"vorn_taxi_light", 30, 60, 66240, 369}, {"vorn_refuel_boom", 30, 60, 66391, 869},
        {"PropOSKdeice", 240, 50, 66485, 884},   {"osknav2", 140, 120, 65843, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gauge);
        auto b = bench(c.gauge);
        const host::Image before = b->picture();
        const host::ClickResult click = b->click(c.x, c.y);
        EXPECT_EQ(keyEvents(click), std::vector<std::uint32_t>{c.event});
        ASSERT_EQ(click.changes.size(), 1u);
        EXPECT_EQ(click.changes[0].token, c.token);
        EXPECT_EQ(click.changes[0].before, 0.0);
        EXPECT_EQ(click.changes[0].after, 1.0);
        const host::Image after = b->picture();
        EXPECT_NE(after, before);

        auto reference = bench(c.gauge);
        reference->variables().set(c.token, 1);
        EXPECT_EQ(after, reference->picture());

        b->click(c.x, c.y);  // and back
        EXPECT_EQ(b->picture(), before);
    }
}

TEST(Clicks, BatteryMasterShowsTheLeverUpAfterTheAnswer) {
    auto b = bench("qelt_bat_mstr");
    const host::ClickResult click = b->click(3, 2);
    const std::string report = host::describeClick(click);
    EXPECT_NE(report.find("key event 66241 battery.toggle (value 0)"), std::string::npos) << report;
    EXPECT_NE(report.find("variable 364 battery: off -> on"), std::string::npos) << report;
    b->picture();
    EXPECT_EQ(host::shownStates(gaugeOf(*b)).at(1), "frame 1");
}

// Answers to the key events, one after another from the given start.
TEST(Simulation, AnswersStepTheirVariables) {
    struct Case {
        std::uint32_t token;
        double start;
        std::vector<std::uint32_t> events;
        std::vector<double> after;  // the variable after each event
    };
    const Case cases[] = {
        // Transponder: knob i advances digit i, 7 wraps to 0; other digits stay.
        {38, 0x1277, {65651, 65653, 65653, 65654}, {0x2277, 0x2207, 0x2217, 0x2210}},
        {38, 0, {65652, 65652}, {0x0100, 0x0200}},
        // NAV2 megahertz 108 to 117 and fraction .00 to .95, each wrapping on its own.
        {27, 0x1795, {65645, 65644, 65647, 65646, 65646}, {0x0895, 0x1795, 0x1700, 0x1795, 0x1790}},
        {27, 0x1305, {65647, 65646, 65646}, {0x1310, 0x1305, 0x1300}},
        {27, 0, {65645}, {0x0900}},  // a reading outside 108 to 117 counts as 108.00
        // NAV2 course, in whole degrees.
        {host::findVariable("nav2.course")->token, 359, {65665, 65665, 65664, 65664}, {0, 1, 0, 359}},
        // Ident lever.
        {29, 0, {65843, 65843}, {1, 0}},
        // Flaps: 0, 20, 30, 40, 50, stopping at the ends.
        {907, 0, {65758, 65758, 65758, 65758, 65758, 65759}, {20, 30, 40, 50, 50, 40}},
        {907, 0, {65759}, {0}},
        {907, 27, {65758}, {40}},  // from the nearest setting
        // A switch toggles whatever it held.
        {364, 0.5, {66241}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        host::Variables variables;
        host::Simulation simulation(variables);
        variables.set(c.token, c.start);
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            simulation.answer(c.events[i]);
            EXPECT_EQ(variables.get(c.token), c.after[i]) << "after event " << c.events[i];
        }
    }
}

// Each key event's description says which way its answer goes, and from the
// middle of its range the answer goes that way.
TEST(Simulation, EachKeyEventDoesWhatItsDescriptionSays) {
    const std::map<std::uint32_t, double> middles = {{27, 0x1340}, {28, 180}, {38, 0x3333}, {362, 0.5}, {907, 20}};
    for (const host::KeyEvent& e : host::keyEvents()) {
        const std::string said = host::describeEffect(e);
        SCOPED_TRACE(std::string(e.name) + ": " + said);
        host::Variables variables;
        host::Simulation simulation(variables);
        const host::Variable& v = *host::findVariable(e.token);
        variables.set(e.token, middles.contains(e.token) ? middles.at(e.token) : 0);
        const double before = host::toDisplay(v, variables.get(e.token));
        simulation.answer(e.id);
        for (int i = 0; i < host::kTicksPerSecond; ++i) simulation.tick();  // what moves over time
        const double after = host::toDisplay(v, variables.get(e.token));
        const auto says = [&](const char* word) { return said.find(word) != std::string::npos; };
        if (says("flips")) {
            EXPECT_EQ(after, 1);
        } else if (says(" up ") || says("higher") || says("advances") || says(" open")) {
            EXPECT_GT(after, before);
        } else {
            ASSERT_TRUE(says(" down ") || says("lower") || says(" shut"));
            EXPECT_LT(after, before);
        }
    }
}

TEST(Simulation, CowlFlapsMoveOverTimeAndTheClockCounts) {
    host::Variables variables;
    host::Simulation simulation(variables);
    simulation.answer(66243);
    EXPECT_EQ(variables.get(362), 0.0);  // nothing moves until time passes
    for (int i = 0; i < host::kTicksPerSecond; ++i) simulation.tick();
    EXPECT_NEAR(variables.get(362), 0.25, 1e-9);
    EXPECT_EQ(variables.get(1), double(host::kTicksPerSecond));
    for (int i = 0; i < 5 * host::kTicksPerSecond; ++i) simulation.tick();
    EXPECT_EQ(variables.get(362), 1.0);  // and stop when open
    simulation.answer(66244);
    for (int i = 0; i < 2 * host::kTicksPerSecond; ++i) simulation.tick();
    EXPECT_NEAR(variables.get(362), 0.5, 1e-9);
    EXPECT_EQ(variables.get(1), 8.0 * host::kTicksPerSecond);
}

// The cowl flap switch springs back when token 1 has counted 18 since the click:
// one second of workbench time.
TEST(Simulation, TheCowlFlapSwitchSpringsBackAfterOneSecond) {
    auto b = bench("vorn_cowl_flap_switch");
    b->advance(5);
    b->click(40, 20);
    b->picture();
    EXPECT_EQ(host::shownStates(gaugeOf(*b)).at(1), "frame 1");
    b->advance(host::kTicksPerSecond - 1);
    EXPECT_EQ(host::shownStates(gaugeOf(*b)).at(1), "frame 1");
    b->advance(1);
    EXPECT_EQ(host::shownStates(gaugeOf(*b)).at(1), "frame 0");
    EXPECT_GT(b->variables().get(362), 0.0);  // the flaps have begun to open
}

}  // namespace
