/*
 * Drives one gauge together with its simulation and turns what happens into text. A click's host
 * calls and variable changes are cut out of the running logs by the lengths those had beforehand,
 * and describeClick prints them. To see what an action changed on the face, shownStates is called
 * before and after it and describeShownChanges compares the two lists by index.
 */
#include "host/panel/workbench.h"

#include <cstdio>

#include "host/reader/text.h"

namespace host {

// Members are built in the order the class declares them, so gauge must stay first: the simulation
// and the renderer are both constructed from it.
Workbench::Workbench(const std::filesystem::path& file, LoadedGauge::Options options)
    : gauge(file, std::move(options)), simulation(gauge), renderer(gauge) {
    gauge.start();
}

ClickResult Workbench::click(int x, int y) {
    ClickResult result{.x = x, .y = y};
    // The logs run on from click to click, so their lengths now mark where this click's entries
    // will begin. Clearing a log during the call would make these positions invalid.
    const std::size_t firstCall = gauge.calls.size(), firstChange = simulation.changes.size();
    const Click click = gauge.click(x, y);
    result.area = click.rect;
    result.handlerResult = click.result;
    result.calls.assign(gauge.calls.begin() + std::ptrdiff_t(firstCall), gauge.calls.end());
    result.changes.assign(simulation.changes.begin() + std::ptrdiff_t(firstChange), simulation.changes.end());
    return result;
}

void Workbench::advance(int ticks) {
    for (int i = 0; i < ticks; ++i) {
        // With the two calls swapped, the gauge would show each simulated change one tick late.
        simulation.tick();
        gauge.tick();
    }
}

Image Workbench::picture() {
    // Only the gauge ticks: the simulated clock and the cowl flaps stand still while a picture is
    // taken.
    gauge.tick();
    return renderer.render();
}

std::string formatValue(std::uint32_t token, double value) {
    char text[32];
    // The range tests come before the casts, which are undefined for a negative or too large
    // double. The last comparison sends fractions on to the plain format.
    if (LoadedGauge::isPacked(token) && value >= 0 && value <= 0xffffffffu && value == std::uint32_t(value))
        return hex(std::uint32_t(value));
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string describeClick(const ClickResult& click) {
    char line[160];
    if (click.area == nullptr) {
        std::snprintf(line, sizeof line, "click (%d, %d): no clickable area\n", click.x, click.y);
        return line;
    }
    const MouseRect& r = *click.area;
    std::snprintf(line, sizeof line, "click (%d, %d): area %d,%d %dx%d (cursor %d), handler returned %d\n", click.x,
                  click.y, r.rectX, r.rectY, r.rectWidth, r.rectHeight, r.cursor, click.handlerResult);
    std::string out = line;
    for (const HostCall& call : click.calls) {
        // The count is tested before args[0] and args[1] are read; a call with another count is
        // printed in one of the general forms below.
        if (call.function == "sendKeyEvent" && call.args.size() == 2)
            std::snprintf(line, sizeof line, "  key event %u (value %u)\n", call.args[0], call.args[1]);
        else if (!call.text.empty())
            std::snprintf(line, sizeof line, "  %s \"%s\" returned %u\n", call.function.c_str(), call.text.c_str(),
                          call.result);
        else
            std::snprintf(line, sizeof line, "  %s\n", call.function.c_str());
        out += line;
    }
    for (const VariableChange& change : click.changes)
        out += "  variable " + std::to_string(change.token) + ": " + formatValue(change.token, change.before) + " -> " +
               formatValue(change.token, change.after) + "\n";
    if (click.calls.empty() && click.changes.empty()) out += "  no key event, no variable changed\n";
    return out;
}

std::vector<std::string> shownStates(const LoadedGauge& gauge) {
    std::vector<std::string> shown;
    char text[96];
    // Each element gets an entry, even an empty one, because describeShownChanges pairs entries by
    // index and a skipped element would shift those after it.
    for (const ElementHeader* element : gauge.elements()) {
        const ElementState& state = gauge.state(element);
        switch (element->kind) {
            case kIcon:
                std::snprintf(text, sizeof text, "frame %d", iconFrame(state.value, frameCountOf(gauge, *element)));
                break;
            case kNeedle: std::snprintf(text, sizeof text, "value %g", state.value); break;
            case kMovingImage: std::snprintf(text, sizeof text, "x %g, y %g", state.x, state.y); break;
            // Without this the buffer would still hold the previous element's text.
            default: text[0] = '\0'; break;
        }
        shown.push_back(text);
    }
    return shown;
}

std::string describeShownChanges(const LoadedGauge& gauge, const std::vector<std::string>& before,
                                 const std::vector<std::string>& after) {
    // Indexed by element kind. The two empty names keep icon at 4 and moving image at 5; a kind
    // beyond the table prints as a question mark.
    static const char* const kinds[] = {"static image", "needle", "", "", "icon", "moving image"};
    const std::vector<ElementHeader*> elements = gauge.elements();
    std::string out;
    char line[200];
    // Lists of unequal length are compared only as far as the shortest one goes.
    for (std::size_t i = 0; i < elements.size() && i < before.size() && i < after.size(); ++i) {
        if (before[i] == after[i]) continue;
        const std::uint32_t kind = elements[i]->kind;
        // Bitmap numbers as the gauges are written: hexadecimal in version 800, decimal in 610.
        const std::uint32_t id = elements[i]->bitmapId;
        const std::string bitmap = gauge.headerVersion() == kHeaderVersion610 ? std::to_string(id) : hex(id);
        std::snprintf(line, sizeof line, "  element %zu (%s, bitmap %s) shows %s -> %s\n", i,
                      kind < std::size(kinds) ? kinds[kind] : "?", bitmap.c_str(), before[i].c_str(), after[i].c_str());
        out += line;
    }
    return out;
}

}  // namespace host
