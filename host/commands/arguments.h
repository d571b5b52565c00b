// The command line as every command reads it: positional words and the
// options a command takes.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/panel/scenario.h"

namespace host {

// Wrong arguments: exit status 2, where a failing run gives 1.
struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

struct Arguments {
    std::vector<std::string> positional;
    std::vector<Assignment> sets;
    std::optional<std::string> scenario, output;
    std::optional<int> ticks;
    std::set<std::string> flags;  // options without a value that were given, such as "--run"
    bool help = false;

    bool flag(const std::string& name) const { return flags.contains(name); }
};

int wholeNumber(std::string_view text, const std::string& what);

// `allowed` names the options the command takes, such as "--set --ticks -o".
Arguments parseArguments(const std::string& command, std::span<char*> args, std::string_view allowed);

void expectPositional(const Arguments& a, std::size_t count, const char* usage);

// Prints the usage line when asked for help; true then.
bool printHelp(const Arguments& a, const char* usage);

}  // namespace host
