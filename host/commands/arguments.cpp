/*
 * Turns a command's words into an Arguments and opens the panel they describe. parseArguments
 * sorts each word into positional words, flags, --set assignments, ticks or named values, but the
 * runner options go straight into the shared runnerSettings(), so parsing belongs before a panel
 * is opened. openPanel then picks between a gauge file, a description and a panel configuration,
 * and applySets needs the opened panel to check variables against. Malformed options end in
 * UsageError, while warnings and panel problems go to stderr.
 */
#include "host/commands/arguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>

#include "host/making/built_description.h"
#include "host/reader/near_names.h"
#include "host/reader/text.h"
#include "host/panel/library_search.h"
#include "host/panel/sheets.h"
#include "host/runner/runner_pool.h"

namespace host {
namespace {

constexpr int kMaxTicks = 3600 * kTicksPerSecond;
// Options that take no value. An option accepted by a command but absent here is taken to need one
// and consumes the next word.
constexpr std::string_view kFlags[] = {"--run",  "--json", "--areas", "--strict",
                                       "--no-sandbox", "--each", "--watch", "--edit"};

void applyWatchdog(std::string_view value) {
    // Starts as NaN so that text that does not parse stays NaN. The negated range test below is
    // true for NaN, so unreadable and out-of-range values share one message.
    double seconds = NAN;
    try {
        seconds = parseValue(value);
    } catch (const ScenarioError&) {
    }
    if (!(seconds >= 0.05 && seconds <= 3600))
        throw UsageError("--watchdog takes seconds from 0.05 to 3600, not '" + std::string(value) + "'");
    // Rounded to whole milliseconds: 0.05 becomes 50 and 1.2345 becomes 1235 or 1234, whichever is
    // nearer in binary.
    runnerSettings().limits.watchdog = std::chrono::milliseconds(std::lround(seconds * 1000));
}

void applyGaugeMemory(std::string_view value) {
    const int megabytes = wholeNumber(value, "--gauge-memory");
    if (megabytes < 128 || megabytes > 3072)
        throw UsageError("--gauge-memory takes megabytes from 128 to 3072, not '" + std::string(value) + "'");
    // Megabytes to bytes, widened first because the upper limit needs it: 3072 shifted by 20 is
    // 3221225472, more than a 32-bit int holds.
    runnerSettings().limits.memory = std::uint64_t(megabytes) << 20;
}

void applyIsolation(std::string_view value) {
    static constexpr std::pair<std::string_view, Isolation> kIsolations[] = {
        {"panel", Isolation::Panel}, {"library", Isolation::Library}, {"gauge", Isolation::Gauge}};
    for (const auto& [name, isolation] : kIsolations)
        if (value == name) {
            runnerSettings().isolation = isolation;
            return;
        }
    throw UsageError("--isolate takes panel, library or gauge, not '" + std::string(value) + "'");
}

// Splits the allowed options at white space, giving didYouMean separate names to compare.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

}  // namespace

std::optional<std::string> Arguments::value(const std::string& name) const {
    const auto [first, end] = values.equal_range(name);
    // Equal keys in a multimap keep the order they were inserted, so the one before the end is the
    // last given. The emptiness test matters, as stepping back from an empty range would land on
    // another option or before the beginning.
    return first != end ? std::optional(std::prev(end)->second) : std::nullopt;
}

std::vector<std::string> Arguments::valuesOf(const std::string& name) const {
    std::vector<std::string> out;
    for (auto [at, end] = values.equal_range(name); at != end; ++at) out.push_back(at->second);
    return out;
}

int wholeNumber(std::string_view text, const std::string& what) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must have used the whole text, so "12x", " 12" and "+12" fail here. A number too
    // large, such as 99999999999, is still read to its end and passes on to the next test, which
    // gives it a message of its own.
    if (text.empty() || end != text.data() + text.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range))
        throw UsageError(what + " must be a whole number, not '" + printable(text) + "'");
    if (error == std::errc::result_out_of_range)
        throw UsageError(what + " '" + printable(text) + "' is out of range (a whole number of at most " +
                         std::to_string(std::numeric_limits<int>::max()) + " either way)");
    return value;
}

// Goes through the words once, left to right, so of a repeated setting such as --watchdog the last
// holds. Settings applied before a later word fails stay applied.
Arguments parseArguments(const std::string& command, std::span<char*> args, std::string_view allowed) {
    Arguments out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A dash followed by a digit is a positional word, so "-5" is not looked up as an option.
        // "-.5" and a lone "-" are.
        const bool number = arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
        if (!arg.starts_with("-") || number) {
            out.positional.emplace_back(arg);
            continue;
        }
        const std::string name(arg);
        // The spaces on both sides make this a whole-word search: "--tick" is not found in "--set
        // --ticks", though it is part of it.
        if ((" " + std::string(allowed) + " ").find(" " + name + " ") == std::string::npos)
            throw UsageError(command + " takes no option " + name + didYouMean(name, words(allowed)) +
                             " (see panelhost " + command + " --help)");
        if (std::ranges::find(kFlags, name) != std::end(kFlags)) {
            out.flags.insert(name);
            if (name == "--no-sandbox") runnerSettings().sandbox = false;
            continue;
        }
        if (i + 1 == args.size()) throw UsageError(name + " needs a value");
        // The next word is taken as the value whatever it looks like, even with a leading dash, so
        // negative numbers can be given. The index moves on so that it is not read again as a word
        // of its own.
        const std::string_view value = args[++i];
        if (name == "--set") {
            try {
                out.sets.push_back(parseAssignment(value));
            } catch (const ScenarioError& error) {
                // Turned into a UsageError so that a malformed assignment counts as wrong
                // arguments, not as a failed run.
                throw UsageError(std::string("--set ") + error.what());
            }
        } else if (name == "--watchdog") {
            applyWatchdog(value);
        } else if (name == "--isolate") {
            applyIsolation(value);
        } else if (name == "--gauge-memory") {
            applyGaugeMemory(value);
        } else if (name == "--ticks") {
            out.ticks = wholeNumber(value, "--ticks");
            if (*out.ticks < 1 || *out.ticks > kMaxTicks)
                throw UsageError("--ticks must be 1 to " + std::to_string(kMaxTicks) + " (an hour)");
        } else {
            // Options without handling of their own are kept as text, repeats included, for
            // value() and valuesOf() to look up.
            out.values.emplace(name, value);
        }
    }
    return out;
}

// Both bounds are allowed: 1 and 1 demands exactly one word.
void expectPositional(const Arguments& a, std::size_t low, std::size_t high, const char* usage) {
    if (a.positional.size() < low || a.positional.size() > high) throw UsageError(std::string("usage: ") + usage);
}

std::filesystem::path configFile(const std::string& given) {
    std::error_code error;
    // With an error code the test does not throw; a path that cannot be examined counts as no
    // folder and is returned as given.
    if (!std::filesystem::is_directory(given, error)) return given;
    // An aircraft's panel folder: its panel.cfg, in whatever case.
    return fileNamed(given, "panel.cfg").value_or(std::filesystem::path(given) / "panel.cfg");
}

std::vector<std::filesystem::path> gaugesFolders(const Arguments& a) {
    const std::vector<std::string> given = a.valuesOf("--gauges");
    return {given.begin(), given.end()};
}

// Settles first whether this is a configuration or a lone gauge. A positional word ending in
// ".cfg", in lower case, counts as if given to --panel, and only what is left is opened as a gauge
// or description.
std::unique_ptr<Panel> openPanel(const Arguments& a, const std::optional<std::string>& gaugeOrConfig) {
    std::optional<std::string> config = a.value("--panel");
    if (config && gaugeOrConfig) throw UsageError("give a gauge file or --panel FILE, not both");
    if (!config && gaugeOrConfig && gaugeOrConfig->ends_with(".cfg")) config = gaugeOrConfig;
    if (!config) {
        if (!gaugeOrConfig) throw UsageError("name a gauge file or --panel FILE");
        if (a.value("--gauges")) throw UsageError("--gauges goes with --panel FILE");
        if (making::isDescription(*gaugeOrConfig))
            return std::make_unique<Panel>(making::builtDescription(*gaugeOrConfig));
        return std::make_unique<Panel>(*gaugeOrConfig);
    }
    PanelConfig parsed = readPanelConfig(configFile(*config));
    // The configuration is narrowed before the panel is built, so the panel is made from the
    // chosen window alone.
    if (const auto window = a.value("--window")) parsed = onlySection(parsed, *window);
    return std::make_unique<Panel>(parsed, gaugesFolders(a));
}

void applySets(const Arguments& a, Panel& panel) {
    try {
        // Checked as a whole before anything is applied, so a name the panel does not read stops
        // the command before applyAssignments runs.
        checkAssignmentsAreRead(a.sets, panel);
        applyAssignments(a.sets, panel.variables());
    } catch (const ScenarioError& error) {
        throw UsageError(std::string("--set ") + error.what());
    }
    for (const Assignment& set : a.sets)
        if (!set.warning.empty()) printWarning("--set " + set.warning);
}

void printWarning(const std::string& line) { std::cerr << "panelhost: warning: " << line << "\n"; }

// Notes count as well as problems: a panel with nothing but a runner note still returns true,
// which bench turns into exit status 1.
bool reportProblems(const Panel& panel) {
    for (const std::string& note : panel.runnerNotes()) printWarning(note);
    for (const std::string& problem : panel.problems()) std::cerr << "panelhost: " << problem << "\n";
    return !panel.problems().empty() || !panel.runnerNotes().empty();
}

}  // namespace host
