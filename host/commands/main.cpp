// panelhost: the workbench command line. Each command lives in a file of its own.
#include <cstdio>
#include <exception>
#include <string_view>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"

namespace {

constexpr const char* kUsage =
    "usage: panelhost <command> ...   (panelhost <command> --help for one command)\n"
    "\n"
    "commands:\n"
    "  info <file.gau>                          the gauge's records, imports, exports and bitmaps as JSON\n"
    "  lint <file.gau>... | <dir> [--json] [--strict]\n"
    "                                           check gauge files without running them: one line per\n"
    "                                           finding (panelhost lint --help lists the checks)\n"
    "  render <file.gau> [--set TOKEN=VALUE]... [--scenario FILE] [--ticks N] -o out.png\n"
    "                                           draw the gauge as it shows after N ticks (default 1)\n"
    "  click <file.gau> X Y [--set TOKEN=VALUE]... [-o out.png]\n"
    "                                           click at gauge pixel (X, Y); print the key events, the\n"
    "                                           simulation's answer and what the elements now show\n"
    "  preview <dist dir> -o <dir>              every plug-in in <dist dir>/gauges in a few states, and\n"
    "                                           the whole panel as <dir>/panel.png\n"
    "  config <dist dir> [-o file]              the sample panel configuration for those plug-ins\n"
    "  bench <dist dir>                         ticks per second for the whole panel, against copying\n"
    "\n"
    "Tokens are decimal or 0x hexadecimal; values are numbers (0x1200 for a packed radio code, nan and inf\n"
    "allowed). --set values apply before the scenario. Each tick after the first is 1/18 s of simulated\n"
    "time: token 1 counts up by one and the simulation moves what moves.\n";

}  // namespace

int main(int argc, char** argv) {
    std::span<char*> args(argv + 1, argc - 1);
    if (args.empty() || std::string_view(args[0]) == "--help" || std::string_view(args[0]) == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string_view command = args[0];
    struct Command {
        std::string_view name;
        int (*run)(std::span<char*>);
    };
    namespace commands = host::commands;
    constexpr Command kCommands[] = {{"info", commands::info},       {"lint", commands::lint},
                                     {"render", commands::render},   {"click", commands::click},
                                     {"preview", commands::preview}, {"config", commands::config},
                                     {"bench", commands::bench}};
    try {
        for (const Command& c : kCommands)
            if (c.name == command) return c.run(args.subspan(1));
        std::fprintf(stderr, "panelhost: unknown command '%s' (see panelhost --help)\n", args[0]);
        return 2;
    } catch (const host::UsageError& error) {
        std::fprintf(stderr, "panelhost %s: %s\n", args[0], error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "panelhost: %s\n", error.what());
        return 1;
    }
}
