// panelhost: the workbench command line.
#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/bench.h"
#include "host/describe.h"
#include "host/panel_config.h"
#include "host/panel_layout.h"
#include "host/png.h"
#include "host/preview.h"
#include "host/scenario.h"
#include "host/workbench.h"

namespace {

using host::Assignment;

// main prints this text; each command function also holds its own one-line usage and the option
// list it passes to parse, so a new or renamed option has to be changed in all three places.
constexpr const char* kUsage =
    "usage: panelhost <command> ...   (panelhost <command> --help for one command)\n"
    "\n"
    "commands:\n"
    "  info <file.gau>                          the gauge's records, imports, exports and bitmaps as JSON\n"
    "  render <file.gau> [--set TOKEN=VALUE]... [--scenario FILE] [--frames N] -o out.png\n"
    "                                           draw the gauge as it shows after N frames (default 1)\n"
    "  click <file.gau> X Y [--set TOKEN=VALUE]... [-o out.png]\n"
    "                                           click at gauge pixel (X, Y); print the key events, the\n"
    "                                           simulation's answer and what the elements now show\n"
    "  preview <dist dir> -o <dir>              every plug-in in <dist dir>/gauges in a few states, and\n"
    "                                           the whole panel as <dir>/panel.png\n"
    "  config <dist dir> [-o file]              the sample panel configuration for those plug-ins\n"
    "  bench <dist dir>                         frames per second for the whole panel, against copying\n"
    "\n"
    "Tokens are decimal or 0x hexadecimal; values are numbers (0x1200 for a packed radio code, nan and inf\n"
    "allowed). --set values apply before the scenario. Each frame after the first is 1/18 s of simulated\n"
    "time: token 1 counts up by one and the simulation moves what moves.\n";

// 3600 simulated seconds' worth of frames, so at the 18 frames per second the usage text gives,
// 64800. parse enforces it, so render never asks for a longer run.
constexpr int kMaxFrames = 3600 * host::kCountsPerSecond;

// Wrong arguments: exit status 2, where a failing run gives 1.
struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// What parse collected, before any command checks it. Repeated --set options pile up in order,
// while a later --scenario, --frames or -o replaces the earlier one. An empty optional means the
// option was not given, which lets each command choose a default or insist on it.
struct Arguments {
    std::vector<std::string> positional;
    std::vector<Assignment> sets;
    std::optional<std::string> scenario, output;
    std::optional<int> frames;
    bool help = false;
};

// Accepts text only when the number uses up all of it: "12" gives 12 and "-5" gives -5, but "12px"
// stops at the p and is refused. Empty text, a leading space or plus sign, and values too large
// for int are refused as well.
int wholeNumber(std::string_view text, const std::string& what) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw UsageError(what + " must be a whole number, not '" + std::string(text) + "'");
    return value;
}

// `allowed` names the options the command takes, such as "--set --frames -o".
Arguments parse(const std::string& command, std::span<char*> args, std::string_view allowed) {
    Arguments out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A dash followed by a digit is a negative number, not an option, so "click g.gau -5 10"
        // keeps -5 as a positional argument.
        const bool number = arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
        // Parsing goes on after --help, so a wrong option later on the line still throws instead
        // of showing the help.
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        if (!arg.starts_with("-") || number) {
            out.positional.emplace_back(arg);
            continue;
        }
        const std::string name(arg);
        // The spaces around both strings stop a partial name from matching: "--frame" is not found
        // inside "--frames".
        if ((" " + std::string(allowed) + " ").find(" " + name + " ") == std::string::npos)
            throw UsageError(command + " takes no option " + name);
        if (i + 1 == args.size()) throw UsageError(name + " needs a value");
        // The next argument is taken whatever it looks like, so "--frames -3" reaches the range
        // check below.
        const std::string_view value = args[++i];
        if (name == "--set") {
            try {
                out.sets.push_back(host::parseAssignment(value));
            } catch (const host::ScenarioError& error) {
                // Rethrown as UsageError so that a malformed --set exits with 2 and names the
                // option.
                throw UsageError(std::string("--set ") + error.what());
            }
        } else if (name == "--scenario") {
            out.scenario = value;
        } else if (name == "--frames") {
            out.frames = wholeNumber(value, "--frames");
            if (*out.frames < 1 || *out.frames > kMaxFrames)
                throw UsageError("--frames must be 1 to " + std::to_string(kMaxFrames) + " (an hour)");
        } else {
            // Only -o gets here with the option lists the commands pass; another option needs its
            // own branch above, or its value would end up as the output path.
            out.output = value;
        }
    }
    return out;
}

// The count must match exactly. Commands call this after printHelp, so --help works without a
// file.
void expectPositional(const Arguments& a, std::size_t count, const char* usage) {
    if (a.positional.size() != count) throw UsageError(std::string("usage: ") + usage);
}

// Returns whether help was asked for; the caller then returns 0 before it checks arguments or
// loads a gauge.
bool printHelp(const Arguments& a, const char* usage) {
    if (a.help) std::cout << "usage: " << usage << "\n";
    return a.help;
}

void printClick(const host::ClickResult& click) { std::cout << host::describeClick(click); }

int info(std::span<char*> args) {
    constexpr const char* usage = "panelhost info <file.gau>";
    const Arguments a = parse("info", args, "");
    if (printHelp(a, usage)) return 0;
    expectPositional(a, 1, usage);
    host::Panel panel(a.positional[0]);
    std::cout << host::describeGauge(panel).dump(2) << "\n";
    return 0;
}

int render(std::span<char*> args) {
    constexpr const char* usage =
        "panelhost render <file.gau> [--set TOKEN=VALUE]... [--scenario FILE] [--frames N] -o out.png";
    const Arguments a = parse("render", args, "--set --scenario --frames -o");
    if (printHelp(a, usage)) return 0;
    expectPositional(a, 1, usage);
    if (!a.output) throw UsageError("render needs -o out.png");
    // Read before the gauge is loaded, so an unreadable scenario stops the command first.
    const std::optional<host::Scenario> scenario =
        a.scenario ? std::optional(host::readScenario(*a.scenario)) : std::nullopt;
    host::Workbench bench(a.positional[0]);
    for (const Assignment& set : a.sets) bench.panel.set(set.token, set.value);
    if (scenario) host::runScenario(*scenario, bench, printClick);
    // The first frame takes no simulated time, so N frames need N - 1 steps: the default advances
    // by 0, and --frames 18 by 17. These steps come on top of whatever the scenario ran.
    bench.advance(a.frames.value_or(1) - 1);
    host::writePng(*a.output, bench.picture());
    return 0;
}

int click(std::span<char*> args) {
    constexpr const char* usage = "panelhost click <file.gau> X Y [--set TOKEN=VALUE]... [-o out.png]";
    const Arguments a = parse("click", args, "--set -o");
    if (printHelp(a, usage)) return 0;
    expectPositional(a, 3, usage);
    const int x = wholeNumber(a.positional[1], "X"), y = wholeNumber(a.positional[2], "Y");
    host::Workbench bench(a.positional[0]);
    for (const Assignment& set : a.sets) bench.panel.set(set.token, set.value);
    // Runs after the --set values and before the snapshot, so that their effect counts as the
    // state before the click, not as a change it made.
    bench.panel.frame();
    const std::vector<std::string> before = host::shownStates(bench.panel);
    printClick(bench.click(x, y));
    // Made even without -o, and ahead of the second shownStates call, so the comparison uses the
    // states as they stand after drawing.
    const host::Image picture = bench.picture();
    std::cout << host::describeShownChanges(bench.panel, before, host::shownStates(bench.panel));
    if (a.output) host::writePng(*a.output, picture);
    return 0;
}

int preview(std::span<char*> args) {
    constexpr const char* usage = "panelhost preview <dist dir> -o <dir>";
    const Arguments a = parse("preview", args, "-o");
    if (printHelp(a, usage)) return 0;
    expectPositional(a, 1, usage);
    if (!a.output) throw UsageError("preview needs -o <dir>");
    host::writePreviews(a.positional[0], *a.output, std::cout);
    return 0;
}

int config(std::span<char*> args) {
    constexpr const char* usage = "panelhost config <dist dir> [-o file]";
    const Arguments a = parse("config", args, "-o");
    if (printHelp(a, usage)) return 0;
    expectPositional(a, 1, usage);
    std::vector<host::GaugeSize> sizes;
    for (const auto& file : host::gaugeFiles(a.positional[0])) sizes.push_back(host::measureGauge(file));
    // The layout needs every size at once, and the text is complete before the output file is
    // opened, so a gauge that fails to measure leaves an existing file as it was.
    const std::string text = host::panelConfig(host::layOutPanel(sizes));
    if (!a.output) {
        std::cout << text;
        return 0;
    }
    std::ofstream out(*a.output);
    // Writing to a stream that failed to open fails too, so this one test covers both cases; the
    // exit status is then 1.
    if (!(out << text)) throw std::runtime_error(*a.output + ": cannot write");
    return 0;
}

int bench(std::span<char*> args) {
    constexpr const char* usage = "panelhost bench <dist dir>";
    const Arguments a = parse("bench", args, "");
    if (printHelp(a, usage)) return 0;
    expectPositional(a, 1, usage);
    host::runBench(a.positional[0], std::cout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::span<char*> args(argv + 1, argc - 1);
    if (args.empty() || std::string_view(args[0]) == "--help" || std::string_view(args[0]) == "-h") {
        // Help that was asked for goes to stdout with status 0; a bare "panelhost" is a mistake,
        // so the same text goes to stderr with status 2.
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string_view command = args[0];
    struct Command {
        std::string_view name;
        // Receives the arguments after the command name and returns the process's exit status.
        int (*run)(std::span<char*>);
    };
    constexpr Command commands[] = {{"info", info},       {"render", render}, {"click", click},
                                    {"preview", preview}, {"config", config}, {"bench", bench}};
    // UsageError derives from std::exception, so its handler has to come first; the other way
    // round, wrong arguments would exit with 1 like a failed run.
    try {
        for (const Command& c : commands)
            if (c.name == command) return c.run(args.subspan(1));
        std::fprintf(stderr, "panelhost: unknown command '%s' (see panelhost --help)\n", args[0]);
        return 2;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "panelhost %s: %s\n", args[0], error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "panelhost: %s\n", error.what());
        return 1;
    }
}
