/*
 * Turns JSON text and NAME=VALUE strings into checked steps, then plays those steps on a panel.
 * Parsing and running are separate: parseScenario builds the whole Scenario, and a malformed entry
 * throws a ScenarioError before a panel is touched. JSON entries and NAME=VALUE text both end in
 * the two-argument parseAssignment, so they share one set of rules. runScenario then changes the
 * panel through its variables, clicks and ticks, and tells the caller what happened through the
 * optional callbacks of ScenarioReport.
 */
#include "host/panel/scenario.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

#include "host/drawing/png.h"
#include "host/panel/text_file.h"
#include "host/reader/near_names.h"

namespace host {
namespace {

using json = nlohmann::json;


std::vector<Assignment> assignments(const json& object) {
    if (!object.is_object()) throw ScenarioError("\"set\" takes an object of variable: value");
    std::vector<Assignment> out;
    for (const auto& [variable, value] : object.items()) {
        // Numbers are dumped back to text so that 1500 and "1500" take the same path through
        // parseAssignment.
        if (value.is_number())
            out.push_back(parseAssignment(variable, value.dump()));
        else if (value.is_string())
            out.push_back(parseAssignment(variable, value.get<std::string>()));
        else
            throw ScenarioError(variable + ": the value must be a number or a string holding one");
    }
    return out;
}

ScenarioStep step(const json& entry) {
    if (!entry.is_object() || entry.size() != 1)
        throw ScenarioError("a step is an object with one of set, click, advance, render");
    const auto& [kind, argument] = *entry.items().begin();
    if (kind == "set") return SetStep{assignments(argument)};
    if (kind == "click") {
        // Whole numbers within reach of any panel, checked before they are converted.
        const auto coordinate = [](const json& v) {
            // A number written 40.0 is a float and is refused. The unsigned case is tested before
            // the signed one because the library keeps non-negative numbers as unsigned:
            // 18446744073709551615 read as signed would become -1 and pass the range check.
            if (!v.is_number_integer()) return false;
            if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t(kMaxPictureSide);
            return v.get<std::int64_t>() >= -kMaxPictureSide && v.get<std::int64_t>() <= kMaxPictureSide;
        };
        auto point = [&](const json& at) {
            return at.is_array() && at.size() == 2 && coordinate(at[0]) && coordinate(at[1]);
        };
        if (point(argument)) return ClickStep{argument[0].get<int>(), argument[1].get<int>(), {}};
        if (argument.is_object() && argument.size() == 2 && argument.contains("gauge") &&
            argument["gauge"].is_string() && argument.contains("at") && point(argument["at"]))
            return ClickStep{argument["at"][0].get<int>(), argument["at"][1].get<int>(),
                             argument["gauge"].get<std::string>()};
        throw ScenarioError("\"click\" takes [x, y] in panel pixels, or {\"gauge\": name, \"at\": [x, y]}, whole "
                            "numbers from -16384 to 16384");
    }
    if (kind == "advance") {
        if (!argument.is_number() || !(argument.get<double>() >= 0) || argument.get<double>() > 3600)
            throw ScenarioError("\"advance\" takes seconds from 0 to 3600");
        // Rounded to the nearest tick: at 18 ticks a second, 1.5 s gives 27 ticks, 0.03 s gives 1
        // (from 0.54) and 0.02 s gives none (from 0.36).
        return AdvanceStep{int(std::lround(argument.get<double>() * kTicksPerSecond))};
    }
    if (kind == "render") {
        // A scenario writes only beside itself (or where the command's own picture goes), never elsewhere.
        const std::filesystem::path name = argument.is_string() ? argument.get<std::string>() : std::string();
        // Judged on the path's text, part by part, so a .. is refused even where the path would
        // come back inside, as in a/../b.png. Anything but a string has become an empty name and
        // fails here as well.
        const bool inside = !name.empty() && name.is_relative() &&
                            std::ranges::none_of(name, [](const std::filesystem::path& part) { return part == ".."; });
        if (!inside)
            throw ScenarioError("\"render\" takes the name of the PNG file to write inside the scenario's folder, "
                                "not an absolute path or one leading out with ..");
        return RenderStep{name};
    }
    throw ScenarioError("unknown step \"" + kind + "\" (set, click, advance or render)");
}

// nlohmann's messages start with "[json.exception.parse_error.101] ".
std::string withoutTag(const std::string& message) {
    const auto end = message.find("] ");
    return message.starts_with("[json.exception.") && end != std::string::npos ? message.substr(end + 2) : message;
}

// Reads a decimal token number, and only if the whole text is one. "700" gives 700; "12a" stops
// early, "-1" has a sign and "4294967296" overflows 32 bits, so these give nullopt and
// parseAssignment goes on to treat them as names.
std::optional<std::uint32_t> token(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string notAVariable(std::string_view name) {
    const std::string quoted = "'" + std::string(name) + "'";
    if (findKeyEvent(name) != nullptr)
        return quoted + " is a key event, not a variable (`panelhost click <gauge or panel> " + std::string(name) +
               "` clicks the area that sends it)";
    std::vector<std::string> names;
    for (const Variable& v : variables()) names.emplace_back(v.name);
    return quoted + " is not a variable (a name from `panelhost vars`, or a token number)" + didYouMean(name, names);
}

}  // namespace

double parseValue(std::string_view text) {
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // The end pointer must reach the end of the text, so "30inHg" is refused here: units belong to
    // variables given by name, not to raw values.
    if (copy.empty() || end != copy.c_str() + copy.size())
        throw ScenarioError("'" + copy + "' is not a value (a number, such as 1500, 0.25, 0x1340 or nan)");
    return value;
}

Assignment parseAssignment(std::string_view variable, std::string_view value) {
    const std::string shown = std::string(variable) + "=" + std::string(value);
    // A number is tried before the catalogue, so a token's value stays raw even where the
    // catalogue knows that token: no unit, share or range warning applies.
    if (const auto number = token(variable)) return {*number, parseValue(value), shown};
    const Variable* known = findVariable(variable);
    if (known == nullptr) throw ScenarioError(notAVariable(variable));
    try {
        const ParsedValue parsed = parseDisplayValue(*known, value);
        // For a share, raw holds the fraction; applyAssignments multiplies it by the capacity
        // later, when that is known.
        return {known->token, parsed.raw, shown, parsed.shareOf, parsed.warning ? shown + ": " + *parsed.warning : ""};
    } catch (const std::invalid_argument& error) {
        throw ScenarioError(error.what());
    }
}

Assignment parseAssignment(std::string_view text) {
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) throw ScenarioError("'" + std::string(text) + "' is not NAME=VALUE");
    return parseAssignment(text.substr(0, equals), text.substr(equals + 1));
}

// Works in passes over a map of pending values: plain values, then shares, then the writes. A
// later plain value for the same variable replaces an earlier one, but a share beats a plain value
// wherever it stands in the list, because its pass comes second.
void applyAssignments(const std::vector<Assignment>& assignments, Variables& variables) {
    // Every value is found before any is set, so a refused share sets nothing.
    std::map<std::uint32_t, double> values;
    for (const Assignment& a : assignments)
        if (a.shareOf == 0) values[a.token] = a.value;
    for (const Assignment& a : assignments) {
        if (a.shareOf == 0) continue;
        // shareOf has to be a token the catalogue knows, so an Assignment built by hand must not
        // put another number there.
        const Variable& whole = *findVariable(a.shareOf);
        // A capacity in the same list wins over the panel's present one. With 40 given alongside,
        // a share of 0.5 becomes 20 even if the panel still holds 0.
        const double capacity = values.contains(whole.token) ? values[whole.token] : variables.get(whole.token);
        if (!(capacity > 0))
            throw ScenarioError(a.shown + ": " + std::string(whole.name) + " is not set (" +
                                formatDisplayValue(whole, capacity) + "); set it alongside or first, or give " +
                                std::string(findVariable(a.token)->name) + " in " + std::string(whole.unit));
        values[a.token] = a.value * capacity;
    }
    for (const auto& [token, value] : values) variables.set(token, value);
}

std::string readVariableNames(const Panel& panel) {
    std::string names;
    for (const auto& [number, readers] : panel.readers()) {
        if (!names.empty()) names += ", ";
        const Variable* v = findVariable(number);
        names += v != nullptr ? std::string(v->name) : std::to_string(number);
    }
    return names.empty() ? "none" : names;
}

// Throws at the first assignment that nothing reads, so one message covers one variable.
void checkAssignmentsAreRead(const std::vector<Assignment>& assignments, const Panel& panel) {
    for (const Assignment& a : assignments)
        if (!panel.readers().contains(a.token))
            throw ScenarioError(a.shown + ": nothing here reads " + tokenName(a.token) +
                                "; the variables read are: " + readVariableNames(panel));
}

// Two layers of catch build the message from the inside out: a bad step gains "step 2: ", then the
// outer handler puts the file name in front.
Scenario parseScenario(std::string_view text, const std::string& shownName, const std::filesystem::path& folder) {
    Scenario scenario{.file = shownName, .folder = folder};
    try {
        const json document = json::parse(text);
        if (!document.is_object()) throw ScenarioError("a scenario is an object with \"set\" and \"steps\"");
        // Unknown keys are refused so that a misspelt "step" does not leave a scenario that
        // silently does nothing.
        for (const auto& [key, value] : document.items())
            if (key != "set" && key != "steps") throw ScenarioError("unknown key \"" + key + "\" (set or steps)");
        if (document.contains("set")) scenario.initial = assignments(document["set"]);
        for (const Assignment& a : scenario.initial)
            if (!a.warning.empty()) scenario.warnings.push_back(shownName + ": " + a.warning);
        if (!document.contains("steps")) return scenario;
        if (!document["steps"].is_array()) throw ScenarioError("\"steps\" is a list of steps");
        std::size_t number = 0;
        for (const json& entry : document["steps"]) {
            ++number;
            try {
                scenario.steps.push_back(step(entry));
            } catch (const ScenarioError& error) {
                // A json::exception thrown inside a step passes this handler by and gets the file
                // name without a step number.
                throw ScenarioError("step " + std::to_string(number) + ": " + error.what());
            }
            if (const auto* set = std::get_if<SetStep>(&scenario.steps.back()))
                for (const Assignment& a : set->assignments)
                    if (!a.warning.empty())
                        scenario.warnings.push_back(shownName + ": step " + std::to_string(number) + ": " + a.warning);
        }
    } catch (const json::exception& error) {
        throw ScenarioError(shownName + ": " + withoutTag(error.what()));
    } catch (const ScenarioError& error) {
        throw ScenarioError(shownName + ": " + error.what());
    }
    return scenario;
}

Scenario readScenario(const std::filesystem::path& file) {
    return parseScenario(readTextFile<ScenarioError>(file, "scenario"), file.string(), file.parent_path());
}

void runScenario(const Scenario& scenario, Panel& panel, const ScenarioReport& report) {
    const auto ticked = [&] {
        if (report.ticked) report.ticked(panel);
    };
    // The initial values go in before the first tick, so that tick already runs with them.
    applyAssignments(scenario.initial, panel.variables());
    panel.tick();
    ticked();
    std::size_t number = 0;
    for (const ScenarioStep& step : scenario.steps) {
        ++number;
        if (const auto* set = std::get_if<SetStep>(&step)) {
            applyAssignments(set->assignments, panel.variables());
        } else if (const auto* click = std::get_if<ClickStep>(&step)) {
            const ClickResult result = click->gauge.empty() ? panel.click(click->x, click->y)
                                                            : panel.clickGauge(click->gauge, click->x, click->y);
            if (result.gauge == nullptr) {
                // One named state serves any panel: a click at a gauge it lacks is said and skipped.
                if (report.note)
                    report.note(scenario.file + ": step " + std::to_string(number) + ": " +
                                (click->gauge.empty() ? "no gauge at (" + std::to_string(click->x) + ", " +
                                                            std::to_string(click->y) + ")"
                                                      : "no gauge " + click->gauge + " on this panel") +
                                "; the click is skipped");
            } else if (report.click) {
                report.click(result);
            }
        } else if (const auto* advance = std::get_if<AdvanceStep>(&step)) {
            for (int i = 0; i < advance->ticks; ++i) {
                // One tick at a time, so that the callback sees the panel after each.
                panel.advance(1);
                ticked();
            }
        } else if (const auto* render = std::get_if<RenderStep>(&step)) {
            if (!report.pictures) continue;  // a named state shows itself; it writes nothing
            // Joining keeps the picture under the given folder because step() refused absolute
            // names: an absolute right-hand path would replace the folder.
            const std::filesystem::path file = *report.pictures / render->file;
            writePng(file, panel.picture());
            if (report.wrote) report.wrote(file);
        }
    }
}

}  // namespace host
