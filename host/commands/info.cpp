// panelhost info: the gauge's records, imports, exports and bitmaps as JSON.
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/runner/describe.h"

namespace host::commands {

int info(std::span<char*> args) {
    constexpr const char* usage = "panelhost info <file.gau>";
    const Arguments a = parseArguments("info", args, "");
    if (printHelp(a, usage)) return 0;
    expectPositional(a, 1, usage);
    LoadedGauge gauge(a.positional[0]);
    std::cout << describeGauge(gauge).dump(2) << "\n";
    return 0;
}

}  // namespace host::commands
