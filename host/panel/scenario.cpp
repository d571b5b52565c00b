#include "host/panel/scenario.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "host/drawing/png.h"

namespace host {
namespace {

using json = nlohmann::json;

std::vector<Assignment> assignments(const json& object) {
    if (!object.is_object()) throw ScenarioError("\"set\" takes an object of token: value");
    std::vector<Assignment> out;
    for (const auto& [token, value] : object.items()) {
        if (value.is_number())
            out.push_back({parseToken(token), value.get<double>()});
        else if (value.is_string())
            out.push_back({parseToken(token), parseValue(value.get<std::string>())});
        else
            throw ScenarioError("token " + token + ": the value must be a number or a string holding one");
    }
    return out;
}

ScenarioStep step(const json& entry) {
    if (!entry.is_object() || entry.size() != 1)
        throw ScenarioError("a step is an object with one of set, click, advance, render");
    const auto& [kind, argument] = *entry.items().begin();
    if (kind == "set") return SetStep{assignments(argument)};
    if (kind == "click") {
        if (!argument.is_array() || argument.size() != 2 || !argument[0].is_number_integer() ||
            !argument[1].is_number_integer())
            throw ScenarioError("\"click\" takes [x, y] in gauge pixels");
        return ClickStep{argument[0].get<int>(), argument[1].get<int>()};
    }
    if (kind == "advance") {
        if (!argument.is_number() || !(argument.get<double>() >= 0) || argument.get<double>() > 3600)
            throw ScenarioError("\"advance\" takes seconds from 0 to 3600");
        return AdvanceStep{int(std::lround(argument.get<double>() * kTicksPerSecond))};
    }
    if (kind == "render") {
        if (!argument.is_string() || argument.get<std::string>().empty())
            throw ScenarioError("\"render\" takes the name of the PNG file to write");
        return RenderStep{argument.get<std::string>()};
    }
    throw ScenarioError("unknown step \"" + kind + "\" (set, click, advance or render)");
}

// nlohmann's messages start with "[json.exception.parse_error.101] ".
std::string withoutTag(const std::string& message) {
    const auto end = message.find("] ");
    return message.starts_with("[json.exception.") && end != std::string::npos ? message.substr(end + 2) : message;
}

}  // namespace

std::uint32_t parseToken(std::string_view text) {
    const bool hexadecimal = text.starts_with("0x") || text.starts_with("0X");
    const std::string_view digits = hexadecimal ? text.substr(2) : text;
    std::uint32_t token = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), token, hexadecimal ? 16 : 10);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw ScenarioError("'" + std::string(text) + "' is not a token (a number, decimal or 0x hexadecimal)");
    return token;
}

double parseValue(std::string_view text) {
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size())
        throw ScenarioError("'" + copy + "' is not a value (a number, such as 1500, 0.25, 0x1200 or nan)");
    return value;
}

Assignment parseAssignment(std::string_view text) {
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) throw ScenarioError("'" + std::string(text) + "' is not TOKEN=VALUE");
    return {parseToken(text.substr(0, equals)), parseValue(text.substr(equals + 1))};
}

Scenario readScenario(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw ScenarioError(file.string() + ": cannot read the scenario file");
    Scenario scenario;
    try {
        const json document = json::parse(in);
        if (!document.is_object()) throw ScenarioError("a scenario is an object with \"set\" and \"steps\"");
        for (const auto& [key, value] : document.items())
            if (key != "set" && key != "steps") throw ScenarioError("unknown key \"" + key + "\" (set or steps)");
        if (document.contains("set")) scenario.initial = assignments(document["set"]);
        if (!document.contains("steps")) return scenario;
        if (!document["steps"].is_array()) throw ScenarioError("\"steps\" is a list of steps");
        std::size_t number = 0;
        for (const json& entry : document["steps"]) {
            ++number;
            try {
                scenario.steps.push_back(step(entry));
            } catch (const ScenarioError& error) {
                throw ScenarioError("step " + std::to_string(number) + ": " + error.what());
            }
        }
    } catch (const json::exception& error) {
        throw ScenarioError(file.string() + ": " + withoutTag(error.what()));
    } catch (const ScenarioError& error) {
        throw ScenarioError(file.string() + ": " + error.what());
    }
    return scenario;
}

void runScenario(const Scenario& scenario, Workbench& bench, const std::function<void(const ClickResult&)>& report) {
    for (const Assignment& a : scenario.initial) bench.gauge.set(a.token, a.value);
    bench.gauge.tick();
    for (const ScenarioStep& step : scenario.steps) {
        if (const auto* set = std::get_if<SetStep>(&step))
            for (const Assignment& a : set->assignments) bench.gauge.set(a.token, a.value);
        else if (const auto* click = std::get_if<ClickStep>(&step))
            report(bench.click(click->x, click->y));
        else if (const auto* advance = std::get_if<AdvanceStep>(&step))
            bench.advance(advance->ticks);
        else if (const auto* render = std::get_if<RenderStep>(&step))
            writePng(render->file, bench.picture());
    }
}

}  // namespace host
