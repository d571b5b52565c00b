// panelhost preview: every plug-in of a bundle in a few states, and the panel.
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/panel/preview.h"

namespace host::commands {

int preview(std::span<char*> args) {
    constexpr const char* usage = "panelhost preview <dist dir> -o <dir>";
    const Arguments a = parseArguments("preview", args, "--watchdog -o");
    if (printHelp(a, usage)) return 0;
    expectPositional(a, 1, usage);
    if (!a.output) throw UsageError("preview needs -o <dir>");
    writePreviews(a.positional[0], *a.output, std::cout);
    return 0;
}

}  // namespace host::commands
