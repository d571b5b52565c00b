// panelhost click: a click at a pixel of a gauge or panel, what it sent and what changed.
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/drawing/png.h"
#include "host/panel/click_report.h"

namespace host::commands {
namespace {

constexpr const char* kUsage =
    "panelhost click (<file.gau> | --panel FILE) X Y [--set NAME=VALUE]... [-o out.png] [--json]";

int run(std::span<char*> args) {
    const Arguments a = parseArguments("click", args, "--set --panel --gauges --watchdog --isolate --no-sandbox --json -o");
    const bool panelOption = a.value("--panel").has_value();
    expectPositional(a, panelOption ? 2 : 3, panelOption ? 2 : 3, kUsage);
    const std::size_t first = panelOption ? 0 : 1;
    const int x = wholeNumber(a.positional[first], "X"), y = wholeNumber(a.positional[first + 1], "Y");
    const auto panel = openPanel(a, panelOption ? std::nullopt : std::optional(a.positional[0]));
    if (x < 0 || y < 0 || x >= panel->width() || y >= panel->height())
        throw UsageError("(" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the " +
                         std::to_string(panel->width()) + "x" + std::to_string(panel->height()) +
                         (panel->gauges().size() == 1 ? " gauge" : " panel"));
    applySets(a, *panel);
    panel->tick();
    const PlacedGauge* hit = nullptr;
    for (const PlacedGauge& placed : panel->gauges())
        if (placed.contains(x, y)) hit = &placed;
    const std::vector<std::string> before = hit && hit->running() ? shownStates(*hit) : std::vector<std::string>{};
    const ClickResult click = panel->click(x, y);
    const Image picture = panel->picture();
    const std::vector<std::string> after = hit && hit->running() ? shownStates(*hit) : std::vector<std::string>{};
    if (a.flag("--json")) {
        nlohmann::ordered_json out = clickJson(click);
        out["shown"] = after;
        std::cout << out.dump(2) << "\n";
    } else {
        std::cout << describeClick(click);
        if (hit != nullptr && hit->running()) std::cout << describeShownChanges(*hit, before, after);
    }
    if (const auto output = a.value("-o")) writePng(*output, picture);
    return reportProblems(*panel) ? 1 : 0;
}

}  // namespace

const Command kClick{
    "click", "click at a pixel of a gauge or panel; print what it sent and what changed",
    std::string("usage: ") + kUsage +
        "\n\n"
        "Clicks at pixel (X, Y) after one tick, as the simulator would: the topmost gauge under the point\n"
        "hit-tests its mouse areas, calls the area's handler, and the simulation answers the key events it\n"
        "sends. Prints the area hit (its box in the gauge's pixels), the key events and sounds by name, the\n"
        "variables the simulation changed in display units, and what each element of the gauge now shows.\n"
        "Runs the gauges' own code, contained.\n"
        "\n"
        "  X Y               the point, in pixels from the top-left corner\n"
        "  --set NAME=VALUE  set a variable before the tick; it must be one the gauge or panel reads\n"
        "  -o out.png        write the picture after the click\n"
        "  --json            the same report as JSON\n" +
        std::string(kRunnerHelp) + "\n" + std::string(kTargetHelp) + "\n" + std::string(kCoordinateHelp) + "\n" +
        std::string(kValueHelp) +
        "\n"
        "Examples:\n"
        "  panelhost click dist/gauges/qelt_bat_mstr.gau 40 60 -o switch.png\n"
        "  panelhost click --panel dist/panel.cfg 700 1000 --set battery=on\n",
    run};

}  // namespace host::commands
