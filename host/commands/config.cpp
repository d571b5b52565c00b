// panelhost config: the sample panel configuration for a bundle's plug-ins.
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/drawing/output_file.h"
#include "host/panel/panel_config.h"
#include "host/panel/panel_layout.h"

namespace host::commands {

int config(std::span<char*> args) {
    constexpr const char* usage = "panelhost config <dist dir> [-o file]";
    const Arguments a = parseArguments("config", args, "-o");
    if (printHelp(a, usage)) return 0;
    expectPositional(a, 1, usage);
    std::vector<GaugeSize> sizes;
    for (const auto& file : gaugeFiles(a.positional[0])) sizes.push_back(measureGauge(file));
    const std::string text = panelConfig(layOutPanel(sizes));
    if (!a.output) {
        std::cout << text;
        return 0;
    }
    writeFile(*a.output, text);
    return 0;
}

}  // namespace host::commands
