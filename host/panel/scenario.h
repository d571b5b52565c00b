// Scenario files: a JSON description of what happens to a gauge on the
// workbench, read completely before anything runs.
//
//   {
//     "set": {"700": 1500, "38": "0x1200"},       variables before the first tick
//     "steps": [
//       {"set": {"364": 1}},                       change variables
//       {"click": [40, 60]},                       click at a gauge pixel
//       {"advance": 1.5},                          let seconds of simulated time pass
//       {"render": "after.png"}                    write the gauge as it shows now
//     ]
//   }
//
// Tokens are decimal or 0x hexadecimal; values are numbers, or strings holding
// a number (hexadecimal, "nan" and "inf" included).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/panel/workbench.h"

namespace host {

// One line saying what is wrong with a scenario or an assignment.
struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Assignment {
    std::uint32_t token;
    double value;
};

// "TOKEN=VALUE", as given to --set.
Assignment parseAssignment(std::string_view text);
std::uint32_t parseToken(std::string_view text);
double parseValue(std::string_view text);

struct SetStep {
    std::vector<Assignment> assignments;
};
struct ClickStep {
    int x, y;
};
struct AdvanceStep {
    int ticks;  // of 1/18 s
};
struct RenderStep {
    std::filesystem::path file;
};
using ScenarioStep = std::variant<SetStep, ClickStep, AdvanceStep, RenderStep>;

struct Scenario {
    std::vector<Assignment> initial;
    std::vector<ScenarioStep> steps;
};

Scenario readScenario(const std::filesystem::path& file);

// Sets the initial variables, runs one tick, then the steps in order; each
// click is reported through `report`.
void runScenario(const Scenario& scenario, Workbench& bench, const std::function<void(const ClickResult&)>& report);

}  // namespace host
