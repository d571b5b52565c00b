// panelhost preview: every plug-in in states named for what they show, and the panel in each named state.
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/panel/panel_layout.h"
#include "host/panel/preview.h"

namespace host::commands {
namespace {

// Draws a set of preview pictures from one of two sources: the gauges a panel configuration
// places, or the gauges named on the command line. Either way run fills one PreviewInput, adds the
// named states if asked, and leaves the drawing to writePreviews. Failures come back as a list,
// are printed once it has finished, and make the exit status 1.
constexpr const char* kUsage =
    "panelhost preview (<gauges dir | dist dir | file.gau>... | --panel FILE [--gauges DIR]...) -o DIR [--states DIR]";

int run(std::span<char*> args) {
    // The option list is one string separated by spaces. The space after -o keeps it from running
    // into the first of the runner's options.
    const Arguments a =
        parseArguments("preview", args, "--panel --gauges --states -o " + kRunnerOptions);
    const auto panel = a.value("--panel");
    // With a panel, its own gauges are previewed: naming others too would mix two things.
    expectPositional(a, panel ? 0 : 1, panel ? 0 : 1000, kUsage);
    const auto output = a.value("-o");
    // Checked before any configuration or gauge is read, so a forgotten -o costs no work.
    if (!output) throw UsageError("preview needs -o DIR");
    PreviewInput input;
    if (panel) {
        // The panel is filled in only on this branch. The gauge list after it is worked out from
        // both the panel and the folders, so those two must be set first.
        input.panel = readPanelConfig(configFile(*panel));
        input.gaugesFolders = gaugesFolders(a);
        input.gauges = placedLibraries(*input.panel, input.gaugesFolders);
    } else {
        // At least one name is certain here, because expectPositional above asked for one when
        // there is no --panel.
        input.gauges = gaugeFiles(a.positional);
    }
    if (const auto states = a.value("--states")) input.states = readNamedStates(*states);
    // Progress goes to stdout as the pictures are made; the failures follow on stderr.
    const std::vector<std::string> failures = writePreviews(input, *output, std::cout);
    for (const std::string& failure : failures) std::cerr << "panelhost: " << failure << "\n";
    return failures.empty() ? 0 : 1;
}

}  // namespace

// A namespace-scope constant is private to its source file unless declared extern beforehand, so
// the commands.h include is what lets main's table point at this one.
const Command kPreview{
    "preview", "every plug-in in states named for what they show, and the panel in each named state",
    std::string("usage: ") + kUsage +
        "\n\n"
        "Draws every gauge named (a .gau file, a gauges folder, or a bundle folder holding gauges/), or every\n"
        "gauge a panel.cfg places, into\n"
        "DIR: <gauge>-<state>.png for its states (switches off and on, needles at each printed value named\n"
        "in display units such as 30inHg, sample values for fuel, gear and radios), one picture for each\n"
        "click area clicked once (named for the key event it sends), and one for each named state; then\n"
        "the panel in each named state (panel-<state>.png) and panel.png (the cruise state). Goes on past\n"
        "a gauge that cannot be shown, says which, and exits 1 at the end. Runs the gauges' own code,\n"
        "contained.\n"
        "\n"
        "  -o DIR            where the pictures go\n"
        "  --panel FILE      a panel.cfg (or its folder): its gauges, and the panel (default: the sample layout of\n"
        "                    the gauges named)\n"
        "  --gauges DIR      where else the panel's libraries are, after its own folder and gauges/ beside it\n"
        "  --states DIR      the named states: scenario files, one per state (see panelhost help scenario)\n" +
        std::string(kRunnerHelp) +
        "\n"
        "Example:\n"
        "  panelhost preview dist --states dist/states -o previews\n"
        "  panelhost preview --panel dist/panel.cfg --states dist/states -o previews\n",
    run};

}  // namespace host::commands
