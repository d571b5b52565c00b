// One gauge on the workbench: the panel host driving it, the simulation
// answering its key events and the renderer drawing it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/drawing/image.h"
#include "host/runner/loaded_gauge.h"
#include "host/drawing/render.h"
#include "host/panel/simulation.h"

namespace host {

struct ClickResult {
    int x = 0, y = 0;
    const MouseRect* area = nullptr;  // the child area hit, or null
    std::int32_t handlerResult = 0;
    CallLog calls = {};                        // what the handler called in the host
    std::vector<VariableChange> changes = {};  // what the simulation changed in answer
};

class Workbench {
public:
    // Loads the gauge and starts it (query, install, initialize).
    explicit Workbench(const std::filesystem::path& file, LoadedGauge::Options options = {});

    // A click: hit test, handler, and the simulation's answer to its key events.
    ClickResult click(int x, int y);
    // Simulated time: each tick (1/18 s) the simulation moves, then the gauge updates and draws.
    void advance(int ticks);
    // One tick of the gauge, then the gauge as it now shows.
    Image picture();

    LoadedGauge gauge;
    Simulation simulation;
    Renderer renderer;
};

// "0x1200" for the packed radio variables, the plain number otherwise.
std::string formatValue(std::uint32_t token, double value);
// A click and its consequences, one line each.
std::string describeClick(const ClickResult& click);

// What each element showed at the last draw step, in tree order: "frame 1",
// "value 1500", "x 0, y 3"; empty for static images.
std::vector<std::string> shownStates(const LoadedGauge& gauge);
// One line for each element whose shown state differs between the two.
std::string describeShownChanges(const LoadedGauge& gauge, const std::vector<std::string>& before,
                                 const std::vector<std::string>& after);

}  // namespace host
