// An hour of simulated time holds the memory of its first minute: nothing a
// tick leaves behind (the gauges' calls, the simulation's answers, what each
// gauge shows) piles up, in the workbench or in its runners.
#include <fstream>

#include <gtest/gtest.h>

#include "host/panel/panel.h"
#include "support.h"

namespace {

// The most memory this process has held ("VmHWM"), in bytes.
std::uint64_t peakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    return 0;
}

TEST(LongRun, AnHourOfTicksHoldsTheMemoryOfTheFirstMinute) {
    // Gauges that call the host every tick (free-standing variables), answer clicks and move with time.
    const host::PanelConfig config = host::parsePanelConfig(
        "[Window00]\n"
        "gauge00=qelt_bat_mstr!qelt_bat_mstr, 0, 0\n"
        "gauge01=vorn_cowl_flap_switch!vorn_cowl_flap_switch, 90, 0\n"
        "gauge02=vorn_cowl_flap_pos!vorn_cowl_flap_pos, 190, 0\n"
        "gauge03=PropOSKLeftFuel!PropOSKLeftFuel, 0, 260\n"
        "gauge04=oskdme!oskdme, 310, 260\n",
        "panel.cfg");
    host::Panel panel(config, {GAUGE_DIR}, {test::emptyDir()});
    ASSERT_TRUE(panel.problems().empty()) << panel.problems().front();
    const host::PlacedGauge& lever = panel.gauges()[1];
    panel.click(panel.gauges()[0].x + 40, panel.gauges()[0].y + 60);  // the battery on, so the cowl flaps move
    const auto minute = [&] {
        // The cowl flaps opened and shut again, and a picture drawn.
        panel.click(lever.x + 40, lever.y + (panel.variables().get(362) < 0.5 ? 20 : 110));
        panel.advance(host::kTicksPerSecond * 60);
        panel.draw();
    };
    minute();
    const std::uint64_t workbench = peakMemory(), runners = panel.runners().peakMemory();
    for (int m = 1; m < 60; ++m) minute();
    EXPECT_TRUE(panel.problems().empty());
    EXPECT_EQ(panel.variables().get(1), 3600 * host::kTicksPerSecond);
    constexpr std::uint64_t kFewMegabytes = 4 << 20;
    EXPECT_LE(peakMemory(), workbench + kFewMegabytes) << "the workbench grew from " << workbench;
    EXPECT_LE(panel.runners().peakMemory(), runners + kFewMegabytes) << "the runners grew from " << runners;
}

}  // namespace
