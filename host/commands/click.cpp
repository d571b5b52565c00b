// panelhost click: a click at a gauge pixel, what it sent and what changed.
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/drawing/png.h"
#include "host/panel/workbench.h"

namespace host::commands {

int click(std::span<char*> args) {
    constexpr const char* usage = "panelhost click <file.gau> X Y [--set TOKEN=VALUE]... [-o out.png]";
    const Arguments a = parseArguments("click", args, "--set --watchdog -o");
    if (printHelp(a, usage)) return 0;
    expectPositional(a, 3, usage);
    const int x = wholeNumber(a.positional[1], "X"), y = wholeNumber(a.positional[2], "Y");
    Workbench bench(a.positional[0]);
    for (const Assignment& set : a.sets) bench.gauge.set(set.token, set.value);
    bench.gauge.tick();
    const std::vector<std::string> before = shownStates(bench.gauge);
    std::cout << describeClick(bench.click(x, y));
    const Image picture = bench.picture();
    std::cout << describeShownChanges(bench.gauge, before, shownStates(bench.gauge));
    if (a.output) writePng(*a.output, picture);
    return 0;
}

}  // namespace host::commands
