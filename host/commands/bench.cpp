// panelhost bench: how fast the workbench runs and draws a panel, gauge by
// gauge and as a whole, against plainly copying the same pixels. A
// measurement, not a test.
#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cpuid.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/drawing/bitmap.h"
#include "host/panel/panel_layout.h"

#include <nlohmann/json.hpp>

namespace host::commands {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* kUsage =
    "panelhost bench (<gauges dir | dist dir | file.gau>... | --panel FILE) [--scenario FILE] [--json]";

struct Timing {
    double median, fastest, slowest;  // seconds per call
};

// Each run repeats the work for at least `seconds`; the figure per run is the
// time per repetition.
Timing measure(const std::function<void()>& work, int runs, double seconds) {
    using Clock = std::chrono::steady_clock;
    work();  // warm up: bitmaps decoded, caches filled
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        int repetitions = 0;
        double elapsed = 0;
        do {
            work();
            ++repetitions;
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        } while (elapsed < seconds);
        times.push_back(elapsed / repetitions);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back()};
}

// Under qemu-i386 the kernel is said to be i686 and the processor is QEMU's own;
// a 32-bit program on a 64-bit kernel sees x86_64 and the real processor.
std::string howItRuns() {
    utsname names{};
    uname(&names);
    unsigned brand[12] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf)
        __get_cpuid(0x80000002 + leaf, &brand[4 * leaf], &brand[4 * leaf + 1], &brand[4 * leaf + 2],
                    &brand[4 * leaf + 3]);
    const std::string processor(reinterpret_cast<const char*>(brand), strnlen(reinterpret_cast<const char*>(brand), 48));
    const bool emulated = std::string(names.machine) != "x86_64" && processor.find("QEMU") != std::string::npos;
    return emulated ? "emulated (qemu-i386)" : "native";
}

std::unique_ptr<Panel> benchPanel(const Arguments& a) {
    if (a.value("--panel")) return openPanel(a, std::nullopt);
    const std::vector<std::filesystem::path> files = gaugeFiles(a.positional);
    if (files.size() == 1) return std::make_unique<Panel>(files.front());
    std::vector<GaugeSize> sizes;
    for (const auto& file : files) {
        try {
            sizes.push_back(measureGauge(file));
        } catch (const std::exception& error) {
            std::cerr << "panelhost: " << error.what() << "\n";
        }
    }
    return std::make_unique<Panel>(sampleConfig(sizes), files.front().parent_path());
}

json timingJson(const Timing& t) { return {{"medianMs", t.median * 1e3}, {"fastestMs", t.fastest * 1e3}, {"slowestMs", t.slowest * 1e3}}; }

int run(std::span<char*> args) {
    const Arguments a = parseArguments("bench", args, "--panel --gauges --scenario --watchdog --json");
    expectPositional(a, a.value("--panel") ? 0 : 1, a.value("--panel") ? 0 : 1000, kUsage);
    const auto panel = benchPanel(a);
    if (const auto file = a.value("--scenario")) {
        const Scenario scenario = readScenario(*file);
        for (const std::string& warning : scenario.warnings) printWarning(warning);
        runScenario(scenario, *panel, {});
    }

    // Gauge by gauge: its update and draw steps, then drawing its picture.
    json gauges = json::array();
    long pixels = 0;
    for (PlacedGauge& placed : panel->gauges()) {
        if (!placed.running()) continue;
        pixels += long(placed.width) * placed.height;
        const Timing tick = measure([&] { placed.gauge->tick(); }, 3, 0.05);
        const Timing render = measure([&] { placed.renderer->render(); }, 3, 0.05);
        gauges.push_back({{"gauge", placed.name}, {"tick", timingJson(tick)}, {"render", timingJson(render)}});
    }
    Image canvas(panel->width(), panel->height(), kPanelColour);
    const Timing whole = measure([&] { panel->picture(); }, 7, 0.25);
    const Timing copy = measure(
        [&] {
            for (const PlacedGauge& placed : panel->gauges()) {
                if (!placed.running()) continue;
                const Image& face = placed.renderer->bitmap(placed.gauge->root()->bitmapId);
                for (int y = 0; y < face.height && placed.y + y < canvas.height; ++y)
                    std::copy_n(&face.at(0, y), std::min(face.width, canvas.width - placed.x),
                                &canvas.at(placed.x, placed.y + y));
            }
        },
        7, 0.25);

    if (a.flag("--json")) {
        std::cout << json{{"runs", howItRuns()},
                          {"gauges", gauges.size()},
                          {"size", {panel->width(), panel->height()}},
                          {"gaugePixels", pixels},
                          {"tick", timingJson(whole)},
                          {"ticksPerSecond", 1 / whole.median},
                          {"copy", timingJson(copy)},
                          {"ratio", whole.median / copy.median},
                          {"byGauge", gauges}}
                         .dump(2)
                  << "\n";
    } else {
        std::printf("bench: %zu gauges on a %dx%d panel, %ld gauge pixels; %s\n", gauges.size(), panel->width(),
                    panel->height(), pixels, howItRuns().c_str());
        std::printf("  %-22s %12s %12s   (median ms of 3 runs)\n", "gauge", "tick", "render");
        for (const json& g : gauges)
            std::printf("  %-22s %12.3f %12.3f\n", g["gauge"].get<std::string>().c_str(),
                        g["tick"]["medianMs"].get<double>(), g["render"]["medianMs"].get<double>());
        std::printf("whole panel tick (update, draw, render): %8.3f ms  (runs %.3f to %.3f)  = %.1f ticks/s\n",
                    whole.median * 1e3, whole.fastest * 1e3, whole.slowest * 1e3, 1 / whole.median);
        std::printf("plain copy of the same pixels:           %8.3f ms  (runs %.3f to %.3f)\n", copy.median * 1e3,
                    copy.fastest * 1e3, copy.slowest * 1e3);
        std::printf("ratio tick / copy: %.1f  (median of 7 runs each)\n", whole.median / copy.median);
    }
    return reportProblems(*panel) ? 1 : 0;
}

}  // namespace

const Command kBench{
    "bench", "how fast a gauge or panel ticks and draws, gauge by gauge, against copying its pixels",
    std::string("usage: ") + kUsage +
        "\n\n"
        "Times each gauge's tick (update and draw steps) and picture, then the whole panel's tick with its\n"
        "picture, against plainly copying the same pixels, and says whether the program ran natively or\n"
        "under qemu-i386. Figures are medians of several runs; the machine's load moves them, so compare\n"
        "ratios. Gauges named on the command line are laid out as the sample panel (one alone is a panel of\n"
        "one). Runs the gauges' own code, contained.\n"
        "\n"
        "  --panel FILE      bench a panel.cfg instead (--gauges DIR: where its libraries are)\n"
        "  --scenario FILE   put the panel in a state first (see panelhost help scenario)\n"
        "  --json            the figures as JSON\n" +
        std::string(kWatchdogHelp) +
        "\n"
        "Examples:\n"
        "  panelhost bench dist\n"
        "  panelhost bench dist/gauges/vorn_ASI.gau --json\n",
    run};

}  // namespace host::commands
