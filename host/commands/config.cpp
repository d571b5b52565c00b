// panelhost config: the sample panel configuration for the plug-ins named.
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/drawing/output_file.h"
#include "host/panel/panel_layout.h"

namespace host::commands {
namespace {

// Measures the named gauge files, lays out the ones that could be read as a sample panel and
// prints or writes its configuration text. gaugeFiles turns the words given into files,
// measureGauge gives one size for each, and layOutPanel and sampleConfigText make the text from
// those sizes.
constexpr const char* kUsage = "panelhost config <gauges dir | dist dir | file.gau>... [-o FILE]";

// The outcome of the measuring is kept in failed until the text is out, so one bad file does not
// cost the user the rest.
int run(std::span<char*> args) {
    const Arguments a = parseArguments("config", args, "-o");
    expectPositional(a, 1, 1000, kUsage);
    std::vector<GaugeSize> sizes;
    bool failed = false;
    for (const auto& file : gaugeFiles(a.positional)) {
        // The try stands inside the loop so that an error drops one file and the next is still
        // measured. With three files and the second unreadable, two sizes go into the layout.
        try {
            sizes.push_back(measureGauge(file));
        } catch (const std::exception& error) {
            std::cerr << "panelhost: " << error.what() << "\n";
            failed = true;
        }
    }
    const std::string text = sampleConfigText(layOutPanel(sizes));
    // An error in writing is not caught here and leaves run as an exception, unlike one in
    // measuring.
    if (const auto output = a.value("-o"))
        writeFile(*output, text);
    else
        std::cout << text;
    // Status 1 tells a script that the configuration, though written, lacks at least one gauge.
    return failed ? 1 : 0;
}

}  // namespace

const Command kConfig{
    "config", "the sample panel configuration (panel.cfg) for the plug-ins named",
    std::string("usage: ") + kUsage +
        "\n\n"
        "Lays the gauges out as the sample panel (rows of flight and engine instruments, then radios and\n"
        "switches), each at its face's own size read from the file, and prints the window section in the\n"
        "simulator's format: gaugeNN=<library>!<gauge>, x, y, width, height. Reads the files only; runs\n"
        "nothing. Goes on past a file that cannot be read, says which, and exits 1 at the end.\n"
        "\n"
        "  -o FILE           write it to FILE instead of printing it\n"
        "\n"
        "Example:\n"
        "  panelhost config dist -o panel.cfg\n",
    run};

}  // namespace host::commands
