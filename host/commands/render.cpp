// panelhost render: the gauge as it shows after some ticks, as a PNG file.
#include <iostream>
#include <optional>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/drawing/png.h"
#include "host/panel/scenario.h"
#include "host/panel/workbench.h"

namespace host::commands {

int render(std::span<char*> args) {
    constexpr const char* usage =
        "panelhost render <file.gau> [--set TOKEN=VALUE]... [--scenario FILE] [--ticks N] -o out.png";
    const Arguments a = parseArguments("render", args, "--set --scenario --ticks --watchdog -o");
    if (printHelp(a, usage)) return 0;
    expectPositional(a, 1, usage);
    if (!a.output) throw UsageError("render needs -o out.png");
    const std::optional<Scenario> scenario = a.scenario ? std::optional(readScenario(*a.scenario)) : std::nullopt;
    Workbench bench(a.positional[0]);
    for (const Assignment& set : a.sets) bench.gauge.set(set.token, set.value);
    if (scenario) runScenario(*scenario, bench, [](const ClickResult& click) { std::cout << describeClick(click); });
    bench.advance(a.ticks.value_or(1) - 1);
    writePng(*a.output, bench.picture());
    return 0;
}

}  // namespace host::commands
