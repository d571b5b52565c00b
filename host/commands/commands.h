// The commands of panelhost, each in a file of its own. A command takes the
// words after its name and returns the exit status; it throws UsageError for
// wrong arguments (status 2) and other errors for a failing run (status 1).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace host::commands {

struct Command {
    std::string_view name;
    std::string_view summary;  // one line for the list of commands
    std::string help;          // what `panelhost <command> --help` prints: usage, options, formats, an example
    int (*run)(std::span<char*> args);
};

extern const Command kInfo, kLint, kVars, kRender, kClick, kPreview, kDiff, kConfig, kBench, kServe;
extern const Command kNewGauge, kBuild;

// Help shared by several commands.
inline constexpr std::string_view kValueHelp =
    "Variables go by name (see panelhost vars) with values in display units, or by token number with the\n"
    "host's raw values:\n"
    "  --set mp1=30inHg   --set mp1=30   --set 391=2121.98   (manifold pressure: in. Hg, raw pounds/sq ft)\n"
    "  --set nav2=113.40  --set 27=0x1340                    (NAV2 frequency)\n"
    "  --set xpdr=1200    --set battery=on   --set cowlflaps=50%   --set gear.left=100\n"
    "  --set fuel.left=50%                                   (of fuel.left.capacity as set)\n"
    "A display value outside the variable's range (panelhost vars) is set with a warning; one it cannot\n"
    "hold, such as nav2=113.42 (between the 0.05 MHz steps), is refused. Raw values are numbers, 0x\n"
    "hexadecimal, nan or inf (nan and inf give a clamped picture), set as they are.\n";

inline constexpr std::string_view kCoordinateHelp =
    "Coordinates are pixels from the top-left corner: a lone gauge's own pixels, or a panel's pixels, where\n"
    "a click goes to the topmost gauge under the point (scaled back to the gauge's own pixels when the panel\n"
    "draws it at another size).\n";

inline constexpr std::string_view kTargetHelp =
    "What it works on:\n"
    "  <file.gau>        one gauge, at its face's own size\n"
    "  <gauge.toml>      a gauge description, built first with the bundle's kit (see panelhost help build)\n"
    "  --panel FILE      a panel.cfg in the simulator's format (a .cfg file in the gauge's place works too);\n"
    "                    its libraries are found beside it, then in gauges/ beside it, whatever their case\n"
    "  --gauges DIR      one more folder to find them in, after those (may be given again)\n"
    "  --window NAME     one window or virtual cockpit of the panel alone, by title, ident or section, as\n"
    "                    render --window draws it (its points are that picture's)\n";

inline constexpr std::string_view kRunnerHelp =
    "  --watchdog S      stop a gauge whose code does not return within S seconds (default 2)\n"
    "  --isolate KIND    how gauges share runner processes: panel (one for all, the default), library\n"
    "                    (one per plug-in file) or gauge (one per placed gauge)\n"
    "  --gauge-memory MB the address space each runner process may use, its gauges and all (default 512); a\n"
    "                    gauge that wants more is stopped\n"
    "  --no-sandbox      run gauge code, and the kit's build of a description (.toml), without the sandbox,\n"
    "                    where bubblewrap is missing (only gauges you trust)\n";

}  // namespace host::commands
