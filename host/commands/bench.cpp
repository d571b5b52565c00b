// panelhost bench: how fast the workbench runs and draws the whole sample panel,
// against plainly copying the same pixels. A measurement, not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/panel/panel_layout.h"
#include "host/panel/preview.h"
#include "host/panel/workbench.h"

namespace host::commands {
namespace {

constexpr int kRuns = 7;
constexpr double kRunSeconds = 0.25;

struct Timing {
    double median, fastest, slowest;  // seconds per call
};

// Each run repeats the work for at least kRunSeconds; the figure per run is the
// time per repetition.
Timing measure(const std::function<void()>& work) {
    using Clock = std::chrono::steady_clock;
    work();  // warm up: bitmaps decoded, caches filled
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        int repetitions = 0;
        double elapsed = 0;
        do {
            work();
            ++repetitions;
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        } while (elapsed < kRunSeconds);
        runs.push_back(elapsed / repetitions);
    }
    std::sort(runs.begin(), runs.end());
    return {runs[runs.size() / 2], runs.front(), runs.back()};
}

void runBench(const std::filesystem::path& distDir, std::ostream& out) {
    std::vector<std::unique_ptr<Workbench>> benches;
    std::vector<GaugeSize> sizes;
    for (const auto& file : gaugeFiles(distDir)) {
        auto bench = std::make_unique<Workbench>(file);
        const std::vector<PreviewState> states = previewStates(bench->gauge);
        showState(*bench, states[states.size() / 2]);
        sizes.push_back({file.stem().string(), bench->renderer.width(), bench->renderer.height()});
        benches.push_back(std::move(bench));
    }
    const PanelLayout layout = layOutPanel(sizes);
    Image canvas(layout.width, layout.height, kPanelColour);
    long pixels = 0;
    for (const Placement& place : layout.gauges) pixels += long(place.width) * place.height;
    std::vector<std::pair<Workbench*, const Placement*>> gauge;
    for (const Placement& place : layout.gauges) gauge.emplace_back(benches[place.gauge].get(), &place);

    const Timing tick = measure([&] {
        for (auto [bench, place] : gauge) {
            bench->gauge.tick();
            bench->renderer.drawInto(canvas, place->x, place->y);
        }
    });
    const Timing copy = measure([&] {
        for (auto [bench, place] : gauge) {
            const Image& face = bench->renderer.bitmap(bench->gauge.root()->bitmapId);
            for (int y = 0; y < face.height; ++y)
                std::copy_n(&face.at(0, y), face.width, &canvas.at(place->x, place->y + y));
        }
    });

    char line[200];
    std::snprintf(line, sizeof line, "bench: %zu gauges on a %dx%d panel, %ld gauge pixels; median of %d runs\n",
                  gauge.size(), layout.width, layout.height, pixels, kRuns);
    out << line;
    std::snprintf(line, sizeof line,
                  "whole panel tick (update, draw, render):   %8.3f ms  (runs %.3f to %.3f)  = %.1f ticks/s\n",
                  tick.median * 1e3, tick.fastest * 1e3, tick.slowest * 1e3, 1 / tick.median);
    out << line;
    std::snprintf(line, sizeof line, "plain copy of the same pixels:             %8.3f ms  (runs %.3f to %.3f)\n",
                  copy.median * 1e3, copy.fastest * 1e3, copy.slowest * 1e3);
    out << line;
    std::snprintf(line, sizeof line, "ratio tick / copy: %.1f\n", tick.median / copy.median);
    out << line;
}

}  // namespace

int bench(std::span<char*> args) {
    constexpr const char* usage = "panelhost bench <dist dir>";
    const Arguments a = parseArguments("bench", args, "--watchdog");
    if (printHelp(a, usage)) return 0;
    expectPositional(a, 1, usage);
    runBench(a.positional[0], std::cout);
    return 0;
}

}  // namespace host::commands
