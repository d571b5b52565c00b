// Previews: every plug-in of a bundle drawn in a few meaningful states, and a
// contact sheet of the whole sample panel.
//
// States come from the records: every icon's variable over the icon's frames,
// every needle's variable over its scale table's values, and each clickable
// area clicked once with the simulation answering. A small table gives sample
// values where a gauge's pictures follow variables its elements do not name, or
// read them on a scale of their own. A state whose picture repeats an earlier
// one is left out.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/drawing/image.h"
#include "host/panel/scenario.h"
#include "host/panel/workbench.h"

namespace host {

struct PreviewState {
    std::string name;
    std::vector<Assignment> assignments;
    std::vector<std::pair<int, int>> clicks;  // gauge pixels, in order
};

// The states to show a started gauge in; the first is its resting state.
std::vector<PreviewState> previewStates(const LoadedGauge& gauge);

// Sets the state's variables, runs a tick, clicks, and draws the result.
Image showState(Workbench& bench, const PreviewState& state);

// The background of the sample panel around the gauges.
constexpr Pixel kPanelColour{38, 40, 42, 255};

// Writes <out>/<gauge>-<state>.png for every plug-in in <dist>/gauges and the
// contact sheet <out>/panel.png, with a progress line per gauge. Throws
// std::runtime_error when a gauge cannot be shown (after trying the others).
void writePreviews(const std::filesystem::path& distDir, const std::filesystem::path& outDir, std::ostream& progress);

}  // namespace host
