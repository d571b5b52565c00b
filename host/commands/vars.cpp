// panelhost vars: the variables a gauge or panel reads and the key events it sends, by name.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/panel/area_overlay.h"
#include "host/panel/needle_ranges.h"

namespace host::commands {
namespace {

using json = nlohmann::ordered_json;

// Used both for the check on the count of positional arguments in run and for the first line of
// the help in kVars, so the two give the same form.
constexpr const char* kUsage = "panelhost vars (<file.gau> | <panel.cfg> | --panel FILE [--window NAME]) [--json]";

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    // The separator goes in front of a name once something stands before it: "a" and "b" give "a,
    // b", one name stands alone and an empty list gives "".
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

// The unit follows from the format; a plain Number alone takes its text from the catalogue entry.
std::string unitOf(const Variable& v) {
    switch (v.format) {
        case Format::Switch: return "on/off";
        case Format::Frequency: return "MHz";
        case Format::Squawk: return "code";
        case Format::Number: return std::string(v.unit);
    }
    // Reached only by a format that has no case above. With no default in the switch, a compiler
    // can warn when an enumerator has been left out.
    return {};
}

// "10 to 70": the ends in display units, as the unit column says.
std::string range(const Variable& v, double low, double high) {
    if (v.format == Format::Switch) return "";
    char text[64];
    // A code is padded to four digits, so 0 to 7777 reads "0000 to 7777", and a frequency keeps
    // two decimals, 118 becoming "118.00". Other numbers are printed to at most six significant
    // digits, without trailing zeros.
    const char* format = v.format == Format::Frequency ? "%.2f to %.2f"
                         : v.format == Format::Squawk  ? "%04g to %04g"
                                                       : "%g to %g";
    std::snprintf(text, sizeof text, format, low, high);
    return text;
}

// What each gauge's needles bound to a variable can show, in its display units.
struct NeedleShows {
    std::string gauge;
    double low, high;
};

// Collects the needle ranges by variable token. A library placed several times counts once, under
// the name of its first running placement, since its needles come from the file and would be the
// same each time.
std::map<std::uint32_t, std::vector<NeedleShows>> needlesOf(const Panel& panel) {
    std::map<std::uint32_t, std::vector<NeedleShows>> out;
    std::set<std::string> seen;
    for (const PlacedGauge& placed : panel.gauges()) {
        // running() has to be tested first: a placement that is not running must not mark its file
        // as seen, or a later running placement of the same file would be passed over.
        if (!placed.running() || !seen.insert(placed.file.string()).second) continue;
        // A needle whose token is not in the catalogue is left out, because without a Variable its
        // ends cannot be converted to display units.
        for (const NeedleRange& needle : needleRanges(placed.file))
            if (const Variable* v = findVariable(needle.token))
                out[needle.token].push_back({placed.name, toDisplay(*v, needle.low), toDisplay(*v, needle.high)});
    }
    return out;
}

// "500 to 2700", each different range once.
std::string needleText(const Variable& v, const std::vector<NeedleShows>& needles) {
    // Ranges are compared as printed text, so two that differ only past the printed digits count
    // as one, and they keep the order in which they were found. For a switch every range is the
    // empty string, so the column stays blank.
    std::vector<std::string> ranges;
    for (const NeedleShows& n : needles)
        if (const std::string r = range(v, n.low, n.high); std::ranges::find(ranges, r) == ranges.end())
            ranges.push_back(r);
    return joined(ranges);
}

int run(std::span<char*> args) {
    const Arguments a =
        parseArguments("vars", args, "--panel --gauges --window --json " + kRunnerOptions);
    expectPositional(a, 0, 1, kUsage);
    // The positional is optional because --panel can name the target instead.
    const auto panel = openPanel(a, a.positional.empty() ? std::nullopt : std::optional(a.positional[0]));

    // Key events: each area of each distinct gauge clicked once on a fresh load of it.
    std::map<std::uint32_t, std::vector<std::string>> senders;
    std::set<std::string> seen;
    for (const PlacedGauge& placed : panel->gauges()) {
        // The same filter as in needlesOf: one running placement stands for all placements of its
        // file, so its areas are not clicked again for each copy.
        if (!placed.running() || !seen.insert(placed.file.string()).second) continue;
        for (const AreaEvents& area : discoverAreaEvents(*panel, placed))
            for (const std::uint32_t id : area.keyEvents) {
                // The first sender of an event creates its list. A gauge with several areas that
                // send the same event is named once, and the map puts the events in order of id
                // for both forms of output.
                auto& names = senders[id];
                if (std::ranges::find(names, placed.name) == names.end()) names.push_back(placed.name);
            }
    }

    const auto needles = needlesOf(*panel);
    if (a.flag("--json")) {
        // Made as arrays from the start, so that a panel with no variables or no events gives []
        // and not null.
        json variablesOut = json::array(), eventsOut = json::array();
        for (const auto& [token, readers] : panel->readers()) {
            const Variable* v = findVariable(token);
            // The keys come out in the order they are added here. A token that is not in the
            // catalogue gets a null name and otherwise only its readers.
            json entry{{"token", token}, {"name", v ? json(std::string(v->name)) : json(nullptr)}};
            if (v != nullptr) {
                entry["unit"] = unitOf(*v);
                if (!v->rawUnit.empty()) entry["rawUnit"] = v->rawUnit;
                if (v->format != Format::Switch) entry["range"] = {v->low, v->high};
                // Zero means there is no capacity. Any other value has to be the token of a
                // catalogued variable, as the name is read straight from the result.
                if (v->capacity != 0) entry["percentOf"] = findVariable(v->capacity)->name;
                if (needles.contains(token)) {
                    json shown = json::array();
                    // Each gauge keeps its own entry here, even where two ranges are equal; the
                    // table merges those through needleText.
                    for (const NeedleShows& n : needles.at(token))
                        shown.push_back({{"gauge", n.gauge}, {"range", {n.low, n.high}}});
                    entry["needles"] = shown;
                }
                entry["description"] = v->description;
            }
            entry["readers"] = readers;
            variablesOut.push_back(std::move(entry));
        }
        for (const auto& [id, names] : senders) {
            const KeyEvent* e = findKeyEvent(id);
            eventsOut.push_back({{"id", id},
                                 {"name", e ? json(std::string(e->name)) : json(nullptr)},
                                 {"effect", e ? json(describeEffect(*e)) : json(nullptr)},
                                 {"senders", names}});
        }
        std::cout << json{{"variables", variablesOut}, {"keyEvents", eventsOut}}.dump(2) << "\n";
    } else {
        std::printf("Variables read (%zu):\n", panel->readers().size());
        std::printf("  %-22s %5s  %-7s %-16s %-12s %s\n", "name", "token", "unit", "range", "needle shows",
                    "read by; what it is");
        for (const auto& [token, readers] : panel->readers()) {
            const Variable* v = findVariable(token);
            // The last column is built up in steps: the readers, then the description, then the
            // unit the host keeps and the variable it is a percentage of, where there are such. An
            // uncatalogued token shows its readers alone.
            std::string what = joined(readers);
            if (v != nullptr) what += "; " + std::string(v->description);
            if (v != nullptr && !v->rawUnit.empty()) what += " (the host keeps " + std::string(v->rawUnit) + ")";
            if (v != nullptr && v->capacity != 0)
                what += " (also in % of " + std::string(findVariable(v->capacity)->name) + ")";
            // contains comes before at, which throws for a token that no needle is bound to.
            const std::string shown = v != nullptr && needles.contains(token) ? needleText(*v, needles.at(token)) : "";
            // The widths repeat those of the heading line above, so a change to one needs the same
            // change in the other. The temporary strings behind the c_str() calls live until
            // printf returns.
            std::printf("  %-22s %5u  %-7s %-16s %-12s %s\n", v ? std::string(v->name).c_str() : "(not catalogued)",
                        token, v ? unitOf(*v).c_str() : "raw", v ? range(*v, v->low, v->high).c_str() : "",
                        shown.c_str(), what.c_str());
        }
        std::printf("Key events sent (%zu), found by clicking each area once:\n", senders.size());
        for (const auto& [id, names] : senders) {
            const KeyEvent* e = findKeyEvent(id);
            std::printf("  %-28s %5u  sent by %s; %s\n", e ? std::string(e->name).c_str() : "(not catalogued)", id,
                        joined(names).c_str(), e ? describeEffect(*e).c_str() : "the workbench does not answer it");
        }
    }
    // Comes after the listing, so the lists are printed even when there are problems; those only
    // turn the exit status to 1.
    return reportProblems(*panel) ? 1 : 0;
}

}  // namespace

// The entry for this command: its name, a one-line summary, the full help and the function that
// runs it. The help has to begin with a std::string, because two character pointers cannot be
// joined with +.
const Command kVars{
    "vars", "the variables a gauge or panel reads and the key events it sends, by name and unit",
    std::string("usage: ") + kUsage +
        "\n\n"
        "Lists every variable the gauge or panel reads (the tokens its elements bind and the free-standing\n"
        "variables it has refreshed), with its catalogue name, display unit, range (what the aircraft shows;\n"
        "a value outside it is set with a warning), what its needles can show (their scale tables' ends:\n"
        "past them a needle stops) and the gauges that read it; then every key event its click areas send,\n"
        "found by clicking each area once on a fresh load of each gauge, with what the workbench's\n"
        "simulation does in answer. Names and units here are what --set and scenarios take. Runs the\n"
        "gauges' own code, contained.\n"
        "\n"
        "  --json            the same lists as JSON\n" +
        std::string(kRunnerHelp) + "\n" + std::string(kTargetHelp) + "\n" + std::string(kValueHelp) +
        "\n"
        "Examples:\n"
        "  panelhost vars dist/panel.cfg\n"
        "  panelhost vars dist/gauges/osknav2.gau --json\n",
    run};

}  // namespace host::commands
