// Scenario files: what happens on a panel, as JSON, read completely before
// anything runs. The format, as `panelhost help scenario` shows it:
//
//   {
//     "set": {"battery": "on", "mp1": "30inHg", "nav2": "113.40", "700": 1500},
//     "steps": [
//       {"click": [40, 60]},          click at a panel pixel (a lone gauge's own pixel)
//       {"click": {"gauge": "oskdme", "at": [64, 117]}},   click a gauge wherever it is placed
//       {"advance": 1.5},             let seconds of simulated time pass
//       {"set": {"cowlflaps": 50}},   change variables
//       {"render": "after.png"}       write the panel as it shows now
//     ]
//   }
//
// Variables go by catalogue name with values in display units (a number, or a
// string with a unit: "30inHg", "2121.98psf", "on", "113.40", "1200", a tank in
// "50%" of its capacity), or by token number with raw values, unchecked
// (numbers, or strings such as "0x1340" or "nan"). A display value outside the
// variable's range is set and warned of; one its form cannot hold is refused.
// File names are relative to the scenario file. A click at a gauge the panel
// does not have is skipped, so one named state serves any panel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/panel/panel.h"

namespace host {

// One line saying what is wrong with a scenario or an assignment.
struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Assignment {
    std::uint32_t token;
    double value;  // raw; a fraction of the variable `shareOf` where that is set
    std::string shown;  // as written, for messages
    std::uint32_t shareOf = 0;
    std::string warning = {};  // "mp1=300inHg: 300 inHg is outside the range of mp1, 10 to 70 inHg"
};

// "NAME=VALUE" or "TOKEN=VALUE", as given to --set.
Assignment parseAssignment(std::string_view text);
Assignment parseAssignment(std::string_view variable, std::string_view value);
// A raw value: a number, 0x hexadecimal, nan or inf.
double parseValue(std::string_view text);

// Sets the variables. A share ("fuel.left=50%") is of its capacity as it stands
// once the others are set, so a capacity set alongside counts; a capacity of 0
// (not yet set) refuses it with a ScenarioError.
void applyAssignments(const std::vector<Assignment>& assignments, Variables& variables);

// The assignments naming a variable that nothing on the panel reads; throws
// ScenarioError naming them and the variables that are read.
void checkAssignmentsAreRead(const std::vector<Assignment>& assignments, const Panel& panel);
// "battery, mp1 (391), 700": the variables a panel reads, by name where the catalogue has one.
std::string readVariableNames(const Panel& panel);

struct SetStep {
    std::vector<Assignment> assignments;
};
struct ClickStep {
    int x, y;
    std::string gauge;  // when set, (x, y) are that gauge's own pixels wherever the panel places it
};
struct AdvanceStep {
    int ticks;  // of 1/18 s
};
struct RenderStep {
    std::filesystem::path file;  // relative, and not leading out of the folder it is written in
};
using ScenarioStep = std::variant<SetStep, ClickStep, AdvanceStep, RenderStep>;

struct Scenario {
    std::string file = {};  // as given, for messages
    std::filesystem::path folder = {};
    std::vector<Assignment> initial = {};
    std::vector<ScenarioStep> steps = {};
    std::vector<std::string> warnings = {};  // one line each, naming the file and the assignment
};

Scenario readScenario(const std::filesystem::path& file);
Scenario parseScenario(std::string_view text, const std::string& shownName, const std::filesystem::path& folder);

// Sets the initial variables, runs one tick, then the steps in order; each
// click and each picture written is reported, and the panel after the first
// tick and after each tick an advance step runs (an animation draws each).
struct ScenarioReport {
    std::function<void(const ClickResult&)> click = {};
    std::function<void(const std::filesystem::path&)> wrote = {};
    std::function<void(const std::string&)> note = {};  // a step that could not do what it says, one line
    // Where render steps write their pictures; none: they write nothing (a named state loaded in a panel).
    std::optional<std::filesystem::path> pictures = {};
    std::function<void(Panel&)> ticked = {};  // after each tick of simulated time (an animation draws a frame)
};
void runScenario(const Scenario& scenario, Panel& panel, const ScenarioReport& report);

}  // namespace host
