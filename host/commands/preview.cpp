// panelhost preview: every plug-in in states named for what they show, and the panel in each named state.
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/panel/panel_layout.h"
#include "host/panel/preview.h"

namespace host::commands {
namespace {

constexpr const char* kUsage =
    "panelhost preview <gauges dir | dist dir | file.gau>... -o DIR [--panel FILE] [--states DIR]";

int run(std::span<char*> args) {
    const Arguments a = parseArguments("preview", args, "--panel --gauges --states --watchdog --isolate --no-sandbox -o");
    expectPositional(a, 1, 1000, kUsage);
    const auto output = a.value("-o");
    if (!output) throw UsageError("preview needs -o DIR");
    PreviewInput input{gaugeFiles(a.positional), std::nullopt, {}, {}};
    if (const auto panel = a.value("--panel")) {
        input.panel = readPanelConfig(*panel);
        input.gaugesDir = a.value("--gauges").value_or((std::filesystem::path(*panel).parent_path() / "gauges").string());
    }
    if (const auto states = a.value("--states")) input.states = readNamedStates(*states);
    const std::vector<std::string> failures = writePreviews(input, *output, std::cout);
    for (const std::string& failure : failures) std::cerr << "panelhost: " << failure << "\n";
    return failures.empty() ? 0 : 1;
}

}  // namespace

const Command kPreview{
    "preview", "every plug-in in states named for what they show, and the panel in each named state",
    std::string("usage: ") + kUsage +
        "\n\n"
        "Draws every gauge named (a .gau file, a gauges folder, or a bundle folder holding gauges/) into\n"
        "DIR: <gauge>-<state>.png for its states (switches off and on, needles at each printed value named\n"
        "in display units such as 30inHg, sample values for fuel, gear and radios), one picture for each\n"
        "click area clicked once (named for the key event it sends), and one for each named state; then\n"
        "the panel in each named state (panel-<state>.png) and panel.png (the cruise state). Goes on past\n"
        "a gauge that cannot be shown, says which, and exits 1 at the end. Runs the gauges' own code,\n"
        "contained.\n"
        "\n"
        "  -o DIR            where the pictures go\n"
        "  --panel FILE      the panel.cfg to draw (default: the sample layout of the gauges named)\n"
        "  --gauges DIR      where the panel's libraries are (default: gauges/ beside the panel.cfg)\n"
        "  --states DIR      the named states: scenario files, one per state (see panelhost help scenario)\n" +
        std::string(kRunnerHelp) +
        "\n"
        "Example:\n"
        "  panelhost preview dist --panel dist/panel.cfg --states dist/states -o previews\n",
    run};

}  // namespace host::commands
