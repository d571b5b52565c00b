// panelhost info: the gauge's records, imports, exports and bitmaps as JSON,
// read from the file alone; with --run, also what one contained start and tick
// of the gauge tell.
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/reader/describe.h"
#include "host/runner/run_description.h"

namespace host::commands {

int info(std::span<char*> args) {
    constexpr const char* usage = "panelhost info <file.gau> [--run]";
    const Arguments a = parseArguments("info", args, "--run --watchdog");
    if (printHelp(a, usage)) return 0;
    expectPositional(a, 1, usage);
    const PeFile file = PeFile::read(a.positional[0]);
    const ModuleView view(file);
    nlohmann::ordered_json description = describeModule(view, readGaugeRecords(view));
    if (a.flag("--run --watchdog")) {
        LoadedGauge gauge(a.positional[0]);
        description.update(describeRun(gauge));
    }
    std::cout << description.dump(2) << "\n";
    return 0;
}

}  // namespace host::commands
