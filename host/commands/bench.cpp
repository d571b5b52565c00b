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
#include "host/panel/panel_layout.h"

#include <nlohmann/json.hpp>

namespace host::commands {
namespace {

using json = nlohmann::ordered_json;

// Holds no "usage: " prefix, since expectPositional adds it for the error message and kBench for
// the help text.
constexpr const char* kUsage =
    "panelhost bench (<gauges dir | dist dir | file.gau>... | --panel FILE [--window NAME]) [--scenario FILE] [--json]";

struct Timing {
    // Kept in seconds throughout; timingJson and the printed lines multiply by 1000 to show
    // milliseconds.
    double median, fastest, slowest;  // seconds per call
};

// Each run repeats the work for at least `seconds`; the figure per run is the
// time per repetition.
Timing measure(const std::function<void()>& work, int runs, double seconds) {
    using Clock = std::chrono::steady_clock;
    // This call is not timed, but it does run the work, so anything the work counts or collects
    // includes it.
    work();  // warm up: bitmaps decoded, caches filled
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        int repetitions = 0;
        double elapsed = 0;
        // Work runs at least once per run and stops after the first repetition that passes the
        // limit. Work of 20 ms against 0.05 s is done three times, and about 60 ms is divided by
        // 3.
        do {
            work();
            ++repetitions;
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        } while (elapsed < seconds);
        times.push_back(elapsed / repetitions);
    }
    std::sort(times.begin(), times.end());
    // Sorted, so the middle element is the median: index 1 of 3 runs, index 3 of 7. At least one
    // run is required, as there is no element to take otherwise.
    return {times[times.size() / 2], times.front(), times.back()};
}

// Under qemu-i386 the kernel is said to be i686 and the processor is QEMU's own;
// a 32-bit program on a 64-bit kernel sees x86_64 and the real processor.
std::string howItRuns() {
    utsname names{};
    // Cleared first, so if the call fails the machine name is empty rather than garbage.
    uname(&names);
    // Three leaves of four registers, 16 bytes each, make the 48-byte processor name. The zeros
    // remain where a leaf is not supported, which leaves the name empty and the answer "native".
    unsigned brand[12] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf)
        __get_cpuid(0x80000002 + leaf, &brand[4 * leaf], &brand[4 * leaf + 1], &brand[4 * leaf + 2],
                    &brand[4 * leaf + 3]);
    // The name may fill all 48 bytes without a closing null, so its length is bounded.
    const std::string processor(reinterpret_cast<const char*>(brand),
                                strnlen(reinterpret_cast<const char*>(brand), 48));
    // Both signs are required: a 64-bit virtual machine may show a QEMU processor too, but its
    // kernel says x86_64 and it counts as native.
    const bool emulated = std::string(names.machine) != "x86_64" && processor.find("QEMU") != std::string::npos;
    return emulated ? "emulated (qemu-i386)" : "native";
}

// A lone file becomes a panel of its own. Several are measured first, because the sample layout is
// made from their sizes.
std::unique_ptr<Panel> benchPanel(const Arguments& a) {
    if (a.value("--panel")) return openPanel(a, std::nullopt);
    const std::vector<std::filesystem::path> files = gaugeFiles(a.positional);
    if (files.size() == 1) return std::make_unique<Panel>(files.front());
    std::vector<GaugeSize> sizes;
    for (const auto& file : files) {
        // A gauge that cannot be measured is named on stderr and left out of the layout; the
        // others are still benched.
        try {
            sizes.push_back(measureGauge(file));
        } catch (const std::exception& error) {
            std::cerr << "panelhost: " << error.what() << "\n";
        }
    }
    return std::make_unique<Panel>(sampleConfig(sizes), std::vector{files.front().parent_path()});
}

json timingJson(const Timing& t) {
    return {{"medianMs", t.median * 1e3}, {"fastestMs", t.fastest * 1e3}, {"slowestMs", t.slowest * 1e3}};
}

// The scene with every needle turned a little and every strip shifted: what a moving gauge draws.
Scene moved(const Scene& scene, int step) {
    // Works on a copy, so the gauge's own scene stays as it was and the small turns do not add up
    // over thousands of repetitions.
    Scene out = scene;
    for (Layer& layer : out.layers) {
        // An even step turns the needle by +0.01 and an odd one by -0.01 from the same start, so
        // two pictures in a row always differ.
        if (layer.kind == LayerKind::Needle) layer.angle += 0.01 * (step % 2 == 0 ? 1 : -1);
        // Set, not added: the shift alternates between 0.25 on even steps and 0.5 on odd ones,
        // replacing whatever shift the strip had.
        if (layer.kind == LayerKind::Strip) layer.shiftX = layer.shiftY = step % 2 == 0 ? 0.25 : 0.5;
    }
    return out;
}

// Every number variable the panel reads swept across its range, one step a tick: every needle moves.
void sweep(Panel& panel, int step) {
    for (const auto& [token, readers] : panel.readers()) {
        const Variable* v = findVariable(token);
        // Leaves out tokens unknown to the variable table, variables that are not plain numbers,
        // and token 1.
        if (v == nullptr || v->format != Format::Number || token == 1) continue;
        // One sweep takes 100 steps. For a range of 0 to 200, step 25 gives 0.25 and so 50; step
        // 99 gives 198, and step 100 starts again at the low end, so the high end itself is not
        // reached.
        const double t = (step % 100) / 100.0;
        char text[32];
        std::snprintf(text, sizeof text, "%g", v->low + t * (v->high - v->low));
        // The range is in display units while the panel stores raw values, so the number goes
        // through text and the display parser to be converted.
        panel.variables().set(token, parseDisplayValue(*v, text).raw);
    }
}

int run(std::span<char*> args) {
    const Arguments a =
        parseArguments("bench", args, "--panel --gauges --window --scenario --json " + kRunnerOptions);
    // With --panel no positional word is allowed, and without it at least one is needed, so the
    // two ways of naming a panel cannot be mixed.
    expectPositional(a, a.value("--panel") ? 0 : 1, a.value("--panel") ? 0 : 1000, kUsage);
    const auto panel = benchPanel(a);
    if (const auto file = a.value("--scenario")) {
        const Scenario scenario = readScenario(*file);
        for (const std::string& warning : scenario.warnings) printWarning(warning);
        // Runs before any measurement, so the gauges are timed in the state the scenario leaves
        // them in.
        runScenario(scenario, *panel, {});
    }
    panel->picture();

    // Gauge by gauge at its placed size: the first picture (the file's bitmaps decoded and drawn at that size),
    // then a picture as it moves (its base drawn once, shared, copied; its needles and strips drawn).
    json gauges = json::array();
    long pixels = 0;
    for (PlacedGauge& placed : panel->gauges()) {
        // A gauge that is not running or has no picture is left out of the list, the gauge count
        // and the pixel total alike.
        if (!placed.running() || placed.picture == nullptr) continue;
        pixels += long(placed.width) * placed.height;
        // Drawing goes to an image of the gauge's own size at 0, 0, so the panel's canvas is not
        // touched and neighbours play no part.
        Image scratch(placed.width, placed.height);
        const Clip all{0, 0, placed.width, placed.height};
        // Art and picture are made anew in every call, so decoding is paid each time and the
        // warm-up call does not hide it.
        const Timing whole = measure(
            [&] {
                const GaugePicture first(std::make_shared<GaugeArt>(placed.file), placed.width, placed.height);
                first.draw(scratch, 0, 0, placed.scene, all);
            },
            3, 0.05);
        int step = 0;
        // Uses the picture the panel already holds, so only drawing is paid for, plus the copy of
        // the scene that moved() makes. The step goes up with each call so that no two successive
        // scenes are the same.
        const Timing move = measure([&] { placed.picture->draw(scratch, 0, 0, moved(placed.scene, ++step), all); }, 3,
                                    0.05);
        gauges.push_back({{"gauge", placed.name},
                          {"size", {placed.width, placed.height}},
                          {"face", {placed.faceWidth(), placed.faceHeight()}},
                          {"draw", timingJson(whole)},
                          {"moving", timingJson(move)}});
    }

    // The whole panel: steady, then with every needle moving; the gauges' own code as the runners measure it.
    std::vector<double> steadyCode, movingCode;
    const Timing steady = measure(
        [&] {
            panel->tick();
            panel->draw();
            // The factor brings the runners' count to seconds, the unit of Timing, so the two can
            // be divided by each other below.
            steadyCode.push_back(double(panel->runners().lastTickWork().count()) * 1e-6);
        },
        7, 0.25);
    int step = 0;
    long movingPixels = 0;
    const Timing moving = measure(
        [&] {
            // New values are set before the tick so that the same tick acts on them. The time the
            // sweep itself takes is part of the moving figure.
            sweep(*panel, ++step);
            panel->tick();
            panel->draw();
            movingCode.push_back(double(panel->runners().lastTickWork().count()) * 1e-6);
        },
        7, 0.25);
    // Counts the full placed area of each running gauge that has a needle or a strip, once however
    // many such layers it has.
    for (const PlacedGauge& placed : panel->gauges())
        if (placed.running() && std::ranges::any_of(placed.scene.layers, [](const Layer& l) {
                return l.kind == LayerKind::Needle || l.kind == LayerKind::Strip;
            }))
            movingPixels += long(placed.width) * placed.height;
    const Image& canvas = panel->draw();
    // Allocated outside the timed work, so the figure is for the copying alone.
    std::vector<Pixel> copy(canvas.pixels.size());
    const Timing copyAll =
        measure([&] { std::memcpy(copy.data(), canvas.pixels.data(), canvas.pixels.size() * sizeof(Pixel)); }, 7, 0.25);
    const Timing copyMoving = measure(
        [&] { std::memcpy(copy.data(), canvas.pixels.data(), std::size_t(movingPixels) * sizeof(Pixel)); }, 7, 0.25);
    // Takes its list by value, so sorting does not disturb the caller's. An even count gives the
    // upper of the two middle values: of 1, 2, 3, 4 it returns 3. An empty list gives 0.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double steadyGauge = median(steadyCode), movingGauge = median(movingCode);

    // Ticks per second comes from the moving median, the heavier case: 4 ms a tick gives 250.
    if (a.flag("--json")) {
        std::cout << json{{"runs", howItRuns()},
                          {"runners", panel->runners().runners()},
                          {"gauges", gauges.size()},
                          {"size", {panel->width(), panel->height()}},
                          {"gaugePixels", pixels},
                          {"steady", timingJson(steady)},
                          {"steadyGaugeCodeMs", steadyGauge * 1e3},
                          {"moving", timingJson(moving)},
                          {"movingGaugeCodeMs", movingGauge * 1e3},
                          {"copyPanel", timingJson(copyAll)},
                          {"copyMovingGauges", timingJson(copyMoving)},
                          {"ticksPerSecond", 1 / moving.median},
                          {"byGauge", gauges}}
                         .dump(2)
                  << "\n";
    } else {
        std::printf("bench: %zu gauges on a %dx%d panel, %ld gauge pixels, %zu runner(s); %s\n", gauges.size(),
                    panel->width(), panel->height(), pixels, panel->runners().runners(), howItRuns().c_str());
        std::printf("  %-22s %9s %12s %12s   (drawing at the placed size, median ms of 3 runs)\n", "gauge", "placed",
                    "first", "moving");
        // The table is read back from the JSON array, so both outputs show the same figures. The
        // keys must match those pushed in the loop over the gauges.
        for (const json& g : gauges)
            std::printf("  %-22s %4dx%-4d %12.3f %12.3f\n", g["gauge"].get<std::string>().c_str(),
                        g["size"][0].get<int>(), g["size"][1].get<int>(), g["draw"]["medianMs"].get<double>(),
                        g["moving"]["medianMs"].get<double>());
        // Here the gauge code is the median over ticks, while the first figure is the median over
        // runs, so the two are close but not taken from the same tick.
        const auto line = [](const char* what, const Timing& t, double gaugeCode) {
            std::printf("%-34s %8.3f ms (runs %.3f to %.3f); gauge code %.3f ms, the rest messages and drawing\n", what,
                        t.median * 1e3, t.fastest * 1e3, t.slowest * 1e3, gaugeCode * 1e3);
        };
        line("whole panel tick, steady:", steady, steadyGauge);
        line("whole panel tick, needles moving:", moving, movingGauge);
        std::printf("%-34s %8.3f ms (memcpy of %zu pixels)\n", "copy of the panel's pixels:", copyAll.median * 1e3,
                    canvas.pixels.size());
        std::printf("%-34s %8.3f ms (memcpy of %ld pixels)\n",
                    "copy of the moving gauges' pixels:", copyMoving.median * 1e3, movingPixels);
        // The first ratio is the overhead over the gauges' own code: 2 ms a tick with 1 ms of
        // gauge code prints 2.00. The tiny lower limit prevents division by zero when no gauge
        // code time was measured.
        std::printf("steady / gauge code: %.2f; moving / (gauge code + copy of the moving gauges): %.2f\n",
                    steady.median / std::max(steadyGauge, 1e-9),
                    moving.median / std::max(movingGauge + copyMoving.median, 1e-9));
    }
    // The figures are printed in any case; a panel with problems or runner notes still makes the
    // command fail.
    return reportProblems(*panel) ? 1 : 0;
}

}  // namespace

// The description, the help text and run() are tied together here; options described in the text
// must also be in the list run() gives parseArguments, or they are refused.
const Command kBench{
    "bench", "how fast a gauge or panel ticks and draws, gauge by gauge, against copying its pixels",
    std::string("usage: ") + kUsage +
        "\n\n"
        "Times drawing each gauge at its placed size (from nothing, and as its needles move), then the whole\n"
        "panel's tick with its picture, steady and with every needle moving, and says how much of a tick is\n"
        "the gauges' own code (as the runners measure it); against memcpy of the panel's pixels and of the\n"
        "moving gauges' pixels, and whether it ran natively or under qemu-i386. Figures are medians of\n"
        "several runs; the machine's load moves them, so compare ratios. Gauges named on the command line\n"
        "are laid out as the sample panel (one alone is a panel of one). Runs the gauges' own code in runners.\n"
        "\n"
        "  --panel FILE      bench a panel.cfg instead (--gauges DIR: one more folder its libraries are in;\n"
        "                    --window NAME: one of its windows or virtual cockpits alone)\n"
        "  --scenario FILE   put the panel in a state first (see panelhost help scenario)\n"
        "  --json            the figures as JSON\n" +
        std::string(kRunnerHelp) +
        "\n"
        "Examples:\n"
        "  panelhost bench dist\n"
        "  panelhost bench dist/gauges/vorn_ASI.gau --json\n",
    run};

}  // namespace host::commands
