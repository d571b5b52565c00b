// panelhost: the workbench command line. Each command lives in a file of its own.
#include <malloc.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/reader/near_names.h"

namespace {

using host::commands::Command;

// Dispatches the command line: main sets up process-wide signal and heap behaviour, answers help
// and version requests itself, then finds the first argument in this table and hands the remaining
// ones to that command's run. The same table feeds the usage list, the help lookup and the
// suggestions for a mistyped name, so an entry added here appears in all of them, in this order.
// Usage mistakes end with exit status 2 and other exceptions with 1; otherwise the command's own
// return value is the status.
const Command* const kCommands[] = {&host::commands::kInfo,    &host::commands::kLint,   &host::commands::kVars,
                                    &host::commands::kRender,  &host::commands::kClick,  &host::commands::kPreview,
                                    &host::commands::kDiff,    &host::commands::kConfig, &host::commands::kBench,
                                    &host::commands::kServe,   &host::commands::kNewGauge, &host::commands::kBuild};

constexpr std::string_view kScenarioHelp =
    "A scenario file says what happens on a gauge or panel, as JSON; it is read completely before\n"
    "anything runs. \"set\" takes variables before the first tick; \"steps\" run in order:\n"
    "\n"
    "  {\n"
    "    \"set\": {\"battery\": \"on\", \"mp1\": \"30inHg\", \"nav2\": \"113.40\", \"700\": 1500},\n"
    "    \"steps\": [\n"
    "      {\"click\": [40, 60]},          click at a pixel (the panel's, or a lone gauge's own)\n"
    "      {\"advance\": 1.5},             let seconds of simulated time pass, 18 ticks a second\n"
    "      {\"set\": {\"cowlflaps\": 50}},   change variables\n"
    "      {\"render\": \"after.png\"}       write the picture as it shows now\n"
    "    ]\n"
    "  }\n"
    "\n"
    "Variables go by catalogue name (panelhost vars lists them) with values in display units, as a number\n"
    "or a string with a unit (\"30inHg\", \"2121.98psf\", \"50%\", \"on\", \"113.40\", \"1200\"), or by token\n"
    "number with the host's raw values (numbers, or strings such as \"0x1340\", \"nan\"). File names are\n"
    "relative to the scenario file. The shipped named states (dist/states/*.json) are scenarios.\n"
    "\n"
    "Example: panelhost render --panel dist/panel.cfg --scenario dist/states/approach.json -o approach.png\n";

// The caller picks the stream: stdout when the user asked for help, stderr when no command was
// given, so that a pipe does not receive usage text as if it were output.
void printUsage(std::FILE* out) {
    std::fputs("usage: panelhost <command> ...   (panelhost <command> --help for one command)\n\ncommands:\n", out);
    // The string copies give %s the terminated text it needs. Names are padded to nine columns
    // plus one space, so "info" is followed by six spaces; the hand-written help row below lines
    // up with that, and a name longer than nine would push its summary out of line.
    for (const Command* command : kCommands)
        std::fprintf(out, "  %-9s %s\n", std::string(command->name).c_str(), std::string(command->summary).c_str());
    std::fputs(
        "  help      help on a command, or: panelhost help scenario, panelhost help values\n"
        "\n"
        "Commands that run gauge code (render, click, vars, preview, bench, serve, info --run) run it contained:\n"
        "a gauge that faults or hangs is reported and stopped, never fatal. info, lint and config only read.\n",
        out);
}

// Returns fresh copies, so help can append its extra topics to the list without touching the
// command table.
std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (const Command* command : kCommands) names.emplace_back(command->name);
    return names;
}

bool isHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// Returns the process exit status. The two general topics are tested before the table, so a
// command named "scenario" or "values" would not be reached here.
int help(std::string_view topic) {
    if (topic == "scenario") {
        std::cout << kScenarioHelp;
        return 0;
    }
    if (topic == "values") {
        std::cout << host::commands::kValueHelp << "\n" << host::commands::kCoordinateHelp;
        return 0;
    }
    for (const Command* command : kCommands)
        if (command->name == topic) {
            std::cout << command->help;
            return 0;
        }
    // The suggestion list must hold the same topics as are accepted above, or a near miss such as
    // "scenaro" would get no hint.
    std::vector<std::string> topics = commandNames();
    topics.insert(topics.end(), {"scenario", "values"});
    std::fprintf(stderr, "panelhost help: no help on '%s' (a command, scenario or values)%s\n",
                 std::string(topic).c_str(), host::didYouMean(topic, topics).c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit makes a write fail (and its half-written file go), not the program die.
    std::signal(SIGXFSZ, SIG_IGN);
    // A live panel is made afresh (a reset, a named state) on whichever of the server's threads asked, and freed
    // on another: each thread's own heap would keep a panel's worth of freed memory. Two heaps, and large
    // pictures given back to the system when freed, hold a long run at the size of its first minutes.
    mallopt(M_ARENA_MAX, 2);
    // Setting the threshold by hand also stops glibc from raising it as large blocks are freed.
    // Blocks of 262,144 bytes and up are then mapped on their own and unmapped when freed. Both
    // settings are made before a command can start threads.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // A view of argv without the program name: for "panelhost lint a.gau" it holds two entries.
    // Nothing is copied, and argv lasts as long as the process.
    const std::span<char*> args(argv + 1, std::size_t(argc - 1));
    if (args.empty()) {
        printUsage(stderr);
        return 2;
    }
    const std::string_view first = args[0];
    if (isHelp(first)) {
        printUsage(stdout);
        return 0;
    }
    if (first == "--version") {
        std::puts("panelhost " PANELHOST_VERSION);
        return 0;
    }
    if (first == "help") {
        if (args.size() == 1) {
            printUsage(stdout);
            return 0;
        }
        // Only the first word after help is looked up; later ones are ignored.
        return help(args[1]);
    }
    try {
        for (const Command* command : kCommands) {
            if (command->name != first) continue;
            // A help flag anywhere after the command name wins, before the command parses its
            // arguments: "render x.gau -h" prints the help text and loads no gauge.
            if (std::ranges::any_of(args.subspan(1), isHelp)) return help(first);
            return command->run(args.subspan(1));
        }
        std::fprintf(stderr, "panelhost: unknown command '%s'%s (see panelhost --help)\n", args[0],
                     host::didYouMean(first, commandNames()).c_str());
        return 2;
    } catch (const host::UsageError& error) {
        // Handlers are tried in order, so the one for usage mistakes stands first: it names the
        // command in the message and exits with 2, where the general one below exits with 1.
        std::fprintf(stderr, "panelhost %s: %s\n", args[0], error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "panelhost: %s\n", error.what());
        return 1;
    }
}
