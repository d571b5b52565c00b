// Previews: every plug-in drawn in states named for what they show, each click
// area clicked once, and the panel and every gauge in each named state of the
// aircraft.
//
// A gauge's own states come from its records: its switches off and on, its
// needles at each point of their scale tables (named by the value in display
// units: "30inHg", "1500rpm"), each click area clicked once from rest (named by
// the key event it sends). A small table gives sample states where a gauge's
// pictures follow variables its elements do not name (fuel, gear, radios) or
// where two needles share a dial (airspeed). A derived state whose picture
// repeats an earlier one is left out and the progress line says so; click
// pictures are all kept.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/drawing/image.h"
#include "host/panel/panel_config.h"
#include "host/panel/scenario.h"
#include "host/runner/runner_pool.h"

namespace host {

struct PreviewState {
    std::string name;
    std::vector<Assignment> assignments;
    std::vector<std::pair<int, int>> clicks;  // gauge pixels, in order
};

// A gauge's own states: what it shows, read from its records or the sample
// table, with the resting state last; then each of its click areas clicked
// once from rest, named for the key event it sends; and what was left out and
// why ("area 3 lies off the face").
struct GaugeStates {
    std::vector<PreviewState> states;
    std::vector<PreviewState> clicks;
    std::vector<std::string> leftOut;
};
GaugeStates gaugeStates(const std::filesystem::path& file, const std::shared_ptr<RunnerPool>& runners);

// The gauge in the state, loaded afresh in the runners so no state leaks into the next; throws GaugeFault
// when the gauge stops.
Image showState(const std::filesystem::path& file, const PreviewState& state,
                const std::shared_ptr<RunnerPool>& runners);

// A named state of the aircraft, as shipped in states/ ("cold-and-dark", "cruise").
struct NamedState {
    std::string name;
    Scenario scenario;
};
std::vector<NamedState> readNamedStates(const std::filesystem::path& folder);

struct PreviewInput {
    std::vector<std::filesystem::path> gauges;
    std::optional<PanelConfig> panel;                  // default: the sample layout of the gauges
    std::vector<std::filesystem::path> gaugesFolders;  // where the panel's libraries are, after its own folders
    std::vector<NamedState> states;
};

// The libraries a configuration places, each once, in the order first placed; those not found are left out
// (the panel's own pictures report them).
std::vector<std::filesystem::path> placedLibraries(const PanelConfig& config,
                                                   const std::vector<std::filesystem::path>& gaugesFolders);

// Writes <out>/<gauge>-<state>.png for every gauge, <out>/panel-<state>.png for
// each named state and <out>/panel.png (the cruise state, or the panel at rest
// without named states), with a progress line per gauge. Goes on past a gauge
// that cannot be shown; returns the lines saying which could not.
std::vector<std::string> writePreviews(const PreviewInput& input, const std::filesystem::path& outDir,
                                       std::ostream& progress);

}  // namespace host
