#include "host/commands/arguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>

#include "host/panel/simulation.h"
#include "host/runner/containment.h"

namespace host {
namespace {

constexpr int kMaxTicks = 3600 * kTicksPerSecond;
constexpr std::string_view kFlags[] = {"--run", "--json", "--strict"};

}  // namespace

int wholeNumber(std::string_view text, const std::string& what) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw UsageError(what + " must be a whole number, not '" + std::string(text) + "'");
    return value;
}

Arguments parseArguments(const std::string& command, std::span<char*> args, std::string_view allowed) {
    Arguments out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool number = arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        if (!arg.starts_with("-") || number) {
            out.positional.emplace_back(arg);
            continue;
        }
        const std::string name(arg);
        if ((" " + std::string(allowed) + " ").find(" " + name + " ") == std::string::npos)
            throw UsageError(command + " takes no option " + name);
        if (std::ranges::find(kFlags, name) != std::end(kFlags)) {
            out.flags.insert(name);
            continue;
        }
        if (i + 1 == args.size()) throw UsageError(name + " needs a value");
        const std::string_view value = args[++i];
        if (name == "--set") {
            try {
                out.sets.push_back(parseAssignment(value));
            } catch (const ScenarioError& error) {
                throw UsageError(std::string("--set ") + error.what());
            }
        } else if (name == "--scenario") {
            out.scenario = value;
        } else if (name == "--watchdog") {
            // A setting of the whole run: how long one call into gauge code may take.
            double seconds = NAN;
            try {
                seconds = parseValue(value);
            } catch (const ScenarioError&) {
            }
            if (!(seconds >= 0.05 && seconds <= 3600))
                throw UsageError("--watchdog takes seconds from 0.05 to 3600, not '" + std::string(value) + "'");
            setWatchdogLimit(std::chrono::milliseconds(std::lround(seconds * 1000)));
        } else if (name == "--ticks") {
            out.ticks = wholeNumber(value, "--ticks");
            if (*out.ticks < 1 || *out.ticks > kMaxTicks)
                throw UsageError("--ticks must be 1 to " + std::to_string(kMaxTicks) + " (an hour)");
        } else {
            out.output = value;
        }
    }
    return out;
}

void expectPositional(const Arguments& a, std::size_t count, const char* usage) {
    if (a.positional.size() != count) throw UsageError(std::string("usage: ") + usage);
}

bool printHelp(const Arguments& a, const char* usage) {
    if (a.help) std::cout << "usage: " << usage << "\n";
    return a.help;
}

}  // namespace host
