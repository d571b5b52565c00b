// panelhost: the workbench command line.
#include <cstdio>
#include <exception>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

#include "host/describe.h"

namespace {

constexpr const char* kUsage =
    "usage: panelhost <command> ...\n"
    "\n"
    "commands:\n"
    "  info <file.gau>   print the gauge's records, imports, exports and bitmaps as JSON\n";

int info(std::span<char*> args) {
    if (args.size() != 1) throw std::invalid_argument("info takes one file: panelhost info <file.gau>");
    host::Panel panel(args[0]);
    std::cout << host::describeGauge(panel).dump(2) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::span<char*> args(argv + 1, argc - 1);
    if (args.empty() || std::string_view(args[0]) == "--help" || std::string_view(args[0]) == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string_view command = args[0];
    try {
        if (command == "info") return info(args.subspan(1));
        std::fprintf(stderr, "panelhost: unknown command '%s' (see panelhost --help)\n", args[0]);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "panelhost: %s\n", error.what());
        return 1;
    }
}
