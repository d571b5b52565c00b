// panelhost click: a click at a pixel of a gauge or panel, what it sent and what changed.
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/drawing/png.h"
#include "host/panel/area_overlay.h"
#include "host/panel/click_report.h"
#include "host/reader/near_names.h"

namespace host::commands {
namespace {

// Opens a gauge or panel, finds where the click lands, applies the --set values, runs one tick and
// clicks, then reports what was sent and what changed. The target is either a point, looked up by
// pointAt, or a key event, for which areaSending searches the click areas of the running gauges.
// The state of the gauge under the click is read once after the tick and once after the click, so
// the difference is the click's doing and not the tick's.
constexpr const char* kUsage =
    "panelhost click (<file.gau> | --panel FILE [--window NAME]) (X Y | EVENT) [--set NAME=VALUE]... [-o out.png] "
    "[--json]";

// Where a click lands: a point of the panel, or the middle of an area by the key event it sends.
struct Target {
    // Points into the panel's own list of gauges, so a Target must not outlive its Panel.
    PlacedGauge* gauge = nullptr;  // the gauge under the point, if any
    int x = 0, y = 0;              // panel pixels; gauge pixels for an area found by its event
    bool byEvent = false;
};

// An id without a known name is given as its decimal number, so the list of events in the messages
// below leaves none out.
std::string eventName(std::uint32_t id) {
    const KeyEvent* e = findKeyEvent(id);
    return e != nullptr ? std::string(e->name) : std::to_string(id);
}

// The first area of the panel that sends the event.
Target areaSending(Panel& panel, const std::string& event) {
    // The names passed on the way, each once and in the order found; they are used just for the
    // messages when nothing matches.
    std::vector<std::string> sent;
    for (PlacedGauge& placed : panel.gauges()) {
        // A gauge that is not running is passed over, so its areas neither match nor appear in the
        // list.
        if (!placed.running()) continue;
        for (const AreaEvents& area : discoverAreaEvents(panel, placed))
            for (const std::uint32_t id : area.keyEvents) {
                // Returning at the first match makes the order of gauges, then of areas, decide. A
                // box at x 10 with width 24 gives 10 + 12 = 22, in the gauge's own pixels, hence
                // the true at the end.
                if (eventName(id) == event)
                    return {&placed, int(area.box.x + area.box.width / 2), int(area.box.y + area.box.height / 2), true};
                if (std::ranges::find(sent, eventName(id)) == sent.end()) sent.push_back(eventName(id));
            }
    }
    // An empty list gets a message of its own, as there would be no names to suggest or to list.
    if (sent.empty()) throw UsageError("no click area here sends a key event, so none sends '" + event + "'");
    std::string all;
    for (const std::string& name : sent) all += (all.empty() ? "" : ", ") + name;
    throw UsageError("no click area here sends '" + event + "'" + didYouMean(event, sent) + "; the areas send " + all);
}

// Valid points run from 0 to one less than the size: in a gauge 160 wide, x 159 is inside and 160
// is refused.
Target pointAt(Panel& panel, int x, int y) {
    if (x < 0 || y < 0 || x >= panel.width() || y >= panel.height())
        throw UsageError("(" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the " +
                         std::to_string(panel.width()) + "x" + std::to_string(panel.height()) +
                         (panel.gauges().size() == 1 ? " gauge" : " panel"));
    Target target{nullptr, x, y, false};
    // unused
    for (PlacedGauge& placed : panel.gauges())
        if (placed.contains(x, y)) target.gauge = &placed;
    // The loop has no break on purpose of the result: the last gauge that contains the point wins,
    // which is the topmost one. Where none does, gauge stays null and the click still goes to the
    // panel.
    return target;
}

// Targets are looked up before the --set values are applied and before the tick. The exit status
// is 1 when reportProblems finds something, even though the report and the picture have been
// written by then.
int run(std::span<char*> args) {
    const Arguments a =
        parseArguments("click", args, "--set --panel --gauges --window --json -o " + kRunnerOptions);
    const bool panelOption = a.value("--panel").has_value();
    // Index of the first word of the target. Without --panel word 0 is the gauge file, so the
    // target starts at 1 and two or three words are expected; with --panel it starts at 0 and one
    // or two are.
    const std::size_t first = panelOption ? 0 : 1;
    expectPositional(a, first + 1, first + 2, kUsage);
    // A lone number is a point without its Y.
    const bool byEvent = a.positional.size() == first + 1;
    // A word of nothing but digits and minus signs, such as 40, gets the usage line, while
    // flaps.down goes on as an event. An empty word counts as a number here too.
    if (byEvent && a.positional[first].find_first_not_of("-0123456789") == std::string::npos)
        throw UsageError(std::string("usage: ") + kUsage);
    // Both numbers are read before the panel is opened, so a mistyped one fails without starting
    // it. For an event they are 0 and not used.
    const int x = byEvent ? 0 : wholeNumber(a.positional[first], "X");
    const int y = byEvent ? 0 : wholeNumber(a.positional[first + 1], "Y");
    const auto panel = openPanel(a, panelOption ? std::nullopt : std::optional(a.positional[0]));
    const Target target = byEvent ? areaSending(*panel, a.positional[first]) : pointAt(*panel, x, y);
    // The values must be in place before the tick for the gauges to see them in it, and the tick
    // must come before the first reading of the states, or its changes would be blamed on the
    // click.
    applySets(a, *panel);
    panel->tick();
    const PlacedGauge* hit = target.gauge;
    const std::vector<std::string> before = hit && hit->running() ? shownStates(*hit) : std::vector<std::string>{};
    // The two kinds of target use different pixels: an area found by its event is in the gauge's
    // own and goes to that gauge by name, a point is in the panel's. areaSending always sets the
    // gauge, so hit is not null in the first case.
    const ClickResult click =
        target.byEvent ? panel->clickGauge(hit->name, target.x, target.y) : panel->click(target.x, target.y);
    const Image picture = panel->picture();
    // Asks again whether the gauge is running, since it may have stopped since the first reading;
    // the list is then empty.
    const std::vector<std::string> after = hit && hit->running() ? shownStates(*hit) : std::vector<std::string>{};
    if (a.flag("--json")) {
        nlohmann::ordered_json out = clickJson(click);
        // An empty list when no running gauge was under the click, so the key is there in either
        // case.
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

// The shared help texts are string_views, which do not add to a std::string with +, so each is
// turned into a string first.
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
        "  EVENT             or the middle of the first click area that sends this key event (see panelhost\n"
        "                    vars), such as flaps.down\n"
        "  --set NAME=VALUE  set a variable before the tick; it must be one the gauge or panel reads\n"
        "  -o out.png        write the picture after the click\n"
        "  --json            the same report as JSON\n" +
        std::string(kRunnerHelp) + "\n" + std::string(kTargetHelp) + "\n" + std::string(kCoordinateHelp) + "\n" +
        std::string(kValueHelp) +
        "\n"
        "Examples:\n"
        "  panelhost click dist/gauges/qelt_bat_mstr.gau 40 60 -o switch.png\n"
        "  panelhost click --panel dist/panel.cfg 700 1000 --set battery=on\n"
        "  panelhost click --panel dist/panel.cfg flaps.down --set battery=on --set flaps=20\n",
    run};

}  // namespace host::commands
