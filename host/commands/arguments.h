// The command line as every command reads it: positional words and the
// options a command takes.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/panel/panel.h"
#include "host/panel/scenario.h"

namespace host {

// Wrong arguments: exit status 2, where a failing run gives 1.
struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

struct Arguments {
    std::vector<std::string> positional;
    std::vector<Assignment> sets;               // --set, in order
    std::multimap<std::string, std::string> values;  // the other options with a value, by name, in the order given
    std::optional<int> ticks;                   // --ticks
    std::set<std::string> flags;                // options without a value that were given, such as "--json"

    bool flag(const std::string& name) const { return flags.contains(name); }
    std::optional<std::string> value(const std::string& name) const;  // the last given
    std::vector<std::string> valuesOf(const std::string& name) const;  // every one given, in order
};

int wholeNumber(std::string_view text, const std::string& what);

// The options of every command that runs gauges: settings of the whole run, applied at once.
inline const std::string kRunnerOptions = "--watchdog --isolate --no-sandbox --gauge-memory";

// `allowed` names the options the command takes, such as "--set --ticks -o".
Arguments parseArguments(const std::string& command, std::span<char*> args, std::string_view allowed);

// `usage` is the command's usage line: "usage: " and it is the message.
void expectPositional(const Arguments& a, std::size_t low, std::size_t high, const char* usage);

// A panel configuration as given: a file, or an aircraft's panel folder holding panel.cfg.
std::filesystem::path configFile(const std::string& given);
// Every --gauges DIR, in order: where libraries are looked for after the panel's own folders.
std::vector<std::filesystem::path> gaugesFolders(const Arguments& a);

// What a command works on: one gauge file, or a panel configuration (--panel
// FILE or folder, or a .cfg file where the gauge would be; --window NAME for one
// of its windows) whose libraries are found as the simulator finds them, then
// in every --gauges DIR.
std::unique_ptr<Panel> openPanel(const Arguments& a, const std::optional<std::string>& gaugeOrConfig);

// --set assignments, each checked to name a variable the panel reads (UsageError otherwise); a value
// outside its variable's range is set with a warning.
void applySets(const Arguments& a, Panel& panel);

// "panelhost: warning: " and the line, to stderr.
void printWarning(const std::string& line);

// The panel's problems (gauges stopped or not loaded) and its runners' notes (gauges moved out of a runner they
// shared), one line each to stderr; true when there were any.
bool reportProblems(const Panel& panel);

}  // namespace host
