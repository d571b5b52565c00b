/*
 * Times two jobs on one canvas: running and drawing a whole panel of gauges, and copying the same
 * gauges' face bitmaps. runBench loads a Workbench per gauge file, puts it in a middle state, and
 * lays the gauges out by size. measure then times each job in repeated runs, and the two medians
 * give the reported ratio. The placements index the benches, so sizes and benches have to be
 * filled in the same order.
 */
#include "host/bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "host/panel_layout.h"
#include "host/preview.h"
#include "host/workbench.h"

namespace host {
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
        // Runs at least once, however slow the work is. Work of 0.1 s is repeated 3 times, for 0.3
        // s, and counts as 0.1 s per call.
        do {
            work();
            ++repetitions;
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        } while (elapsed < kRunSeconds);
        runs.push_back(elapsed / repetitions);
    }
    std::sort(runs.begin(), runs.end());
    // Sorted, so with 7 runs index 3 is the median; one slow run shifts slowest but hardly the
    // median.
    return {runs[runs.size() / 2], runs.front(), runs.back()};
}

}  // namespace

void runBench(const std::filesystem::path& distDir, std::ostream& out) {
    std::vector<std::unique_ptr<Workbench>> benches;
    std::vector<GaugeSize> sizes;
    for (const auto& file : gaugeFiles(distDir)) {
        auto bench = std::make_unique<Workbench>(file);
        const std::vector<PreviewState> states = previewStates(bench->panel);
        // The middle state, such as index 2 of 5; the list has to hold at least one.
        showState(*bench, states[states.size() / 2]);
        sizes.push_back({file.stem().string(), bench->renderer.width(), bench->renderer.height()});
        benches.push_back(std::move(bench));
    }
    const PanelLayout layout = layOutPanel(sizes);
    Image canvas(layout.width, layout.height, kPanelColour);
    long pixels = 0;
    for (const Placement& place : layout.gauges) pixels += long(place.width) * place.height;
    std::vector<std::pair<Workbench*, const Placement*>> panel;
    // Plain pointers into benches and layout, which stay unchanged while panel is in use.
    for (const Placement& place : layout.gauges) panel.emplace_back(benches[place.gauge].get(), &place);

    const Timing frame = measure([&] {
        for (auto [bench, place] : panel) {
            bench->panel.frame();
            bench->renderer.drawInto(canvas, place->x, place->y);
        }
    });
    const Timing copy = measure([&] {
        for (auto [bench, place] : panel) {
            const Image& face = bench->renderer.bitmap(bench->panel.root()->bitmapId);
            for (int y = 0; y < face.height; ++y)
                std::copy_n(&face.at(0, y), face.width, &canvas.at(place->x, place->y + y));
        }
    });

    char line[200];
    std::snprintf(line, sizeof line, "bench: %zu gauges on a %dx%d panel, %ld gauge pixels; median of %d runs\n",
                  panel.size(), layout.width, layout.height, pixels, kRuns);
    out << line;
    // Seconds become milliseconds and their inverse the rate: 0.005 s prints as 5.000 ms and 200.0
    // frames/s.
    std::snprintf(line, sizeof line,
                  "whole panel frame (update, draw, render):  %8.3f ms  (runs %.3f to %.3f)  = %.1f frames/s\n",
                  frame.median * 1e3, frame.fastest * 1e3, frame.slowest * 1e3, 1 / frame.median);
    out << line;
    std::snprintf(line, sizeof line, "plain copy of the same pixels:             %8.3f ms  (runs %.3f to %.3f)\n",
                  copy.median * 1e3, copy.fastest * 1e3, copy.slowest * 1e3);
    out << line;
    std::snprintf(line, sizeof line, "ratio frame / copy: %.1f\n", frame.median / copy.median);
    out << line;
}

}  // namespace host
