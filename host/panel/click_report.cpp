/*
 * Turns the result of one click into indented text for people or JSON for tools, and tells which
 * elements of a gauge look different afterwards. The text and the JSON walk the same ClickResult
 * and share valueText, so a variable reads alike in both. The picture side works on snapshots: a
 * caller takes shownStates before and after the simulation moves on, since a gauge holds only its
 * present scene, and hands both to describeShownChanges.
 */
#include "host/panel/click_report.h"

#include <cstdio>

#include "host/reader/mouse_names.h"
#include "host/reader/text.h"

namespace host {
namespace {

std::string point(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// A token the catalogue does not know still gets a readable value, through the raw form, so
// callers need no check of their own.
std::string valueText(std::uint32_t token, double raw) {
    const Variable* v = findVariable(token);
    return v != nullptr ? formatDisplayValue(*v, raw) : formatRawValue(token, raw);
}

// The line for one call the handler made, with what a person needs to know about it.
std::string callLine(const HostCall& call) {
    // The size test guards the two indexed reads: the event id, then its value. A call with any
    // other number of arguments takes the general form below.
    if (call.function == "sendKeyEvent" && call.args.size() == 2)
        return "key event " + keyEventName(call.args[0]) + " (value " + std::to_string(call.args[1]) + ")";
    std::string line = call.function;
    if (!call.text.empty()) line += " \"" + printable(call.text) + "\"";
    line += " returned " + std::to_string(call.result);
    // A relative sound name depends on the working directory, so a failed call names it. The
    // error_code overload keeps a failing lookup from throwing out of a report; the path is then
    // empty.
    if (call.function == "PlaySoundA" && call.result == 0) {
        std::error_code error;
        line += " (no file " + printable(call.text) + " from the working directory " +
                std::filesystem::current_path(error).string() + ")";
    }
    return line;
}

}  // namespace

std::string describeClick(const ClickResult& click) {
    std::string out = "click " + point(click.x, click.y);
    // Everything below reads through click.gauge, so a click on bare panel has to end here.
    if (click.gauge == nullptr) return out + ": no gauge there\n";
    out += " on " + click.gauge->name;
    if (click.gaugeX != click.x || click.gaugeY != click.y)
        out += " at gauge pixel " + point(click.gaugeX, click.gaugeY);
    // Only a stopped gauge without a fault text ends here. One with a fault goes on, so that the
    // area, the calls made and the fault itself are still listed.
    if (!click.gauge->running() && click.fault.empty())
        return out + ": the gauge is stopped (" + click.gauge->problem + ")\n";
    if (!click.area) {
        out += ": no clickable area\n";
    } else {
        const AreaBox& a = *click.area;
        out += ": area " + std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.width) + "x" +
               std::to_string(a.height) + " (cursor: " + cursorName(a.cursor) + "), handler returned " +
               std::to_string(click.handlerResult) + "\n";
    }
    for (const HostCall& call : click.calls) out += "  " + callLine(call) + "\n";
    for (const VariableChange& change : click.changes)
        out += "  variable " + tokenName(change.token) + ": " + valueText(change.token, change.before) + " -> " +
               valueText(change.token, change.after) + "\n";
    for (const std::string& note : click.notes) out += "  " + note + "\n";
    if (!click.fault.empty()) out += "  stopped: " + click.fault + "\n";
    // Any call suppresses this line, a sound as well as a key event; notes and faults do not.
    if (click.area && click.calls.empty() && click.changes.empty()) out += "  no key event, no variable changed\n";
    return out;
}

nlohmann::ordered_json clickJson(const ClickResult& click) {
    using json = nlohmann::ordered_json;
    json out{{"x", click.x}, {"y", click.y}, {"gauge", click.gauge ? json(click.gauge->name) : json(nullptr)}};
    // With no gauge the object holds just x, y and a null gauge, so a reader must test gauge
    // before looking for other keys.
    if (click.gauge == nullptr) return out;
    out["gaugePixel"] = {click.gaugeX, click.gaugeY};
    if (click.area) {
        const AreaBox& a = *click.area;
        out["area"] = {{"box", {a.x, a.y, a.width, a.height}}, {"cursor", a.cursor}};
        out["handlerResult"] = click.handlerResult;
    } else {
        // A null area comes without a handlerResult key.
        out["area"] = nullptr;
    }
    json keyEvents = json::array(), calls = json::array(), changes = json::array();
    for (const HostCall& call : click.calls) {
        // The same test as in callLine, so text and JSON agree on what counts as a key event; the
        // rest goes to calls.
        if (call.function == "sendKeyEvent" && call.args.size() == 2) {
            const KeyEvent* e = findKeyEvent(call.args[0]);
            keyEvents.push_back({{"id", call.args[0]},
                                 {"name", e ? json(std::string(e->name)) : json(nullptr)},
                                 {"value", call.args[1]}});
        } else {
            calls.push_back({{"function", call.function}, {"text", printable(call.text)}, {"result", call.result}});
        }
    }
    for (const VariableChange& change : click.changes) {
        const Variable* v = findVariable(change.token);
        // The numbers before and after are raw host values; shown carries the display text of
        // both.
        changes.push_back({{"token", change.token},
                           {"name", v ? json(std::string(v->name)) : json(nullptr)},
                           {"before", change.before},
                           {"after", change.after},
                           {"shown", valueText(change.token, change.before) + " -> " +
                                         valueText(change.token, change.after)}});
    }
    out["keyEvents"] = std::move(keyEvents);
    out["calls"] = std::move(calls);
    out["changes"] = std::move(changes);
    out["notes"] = click.notes;
    out["fault"] = click.fault.empty() ? json(nullptr) : json(click.fault);
    return out;
}
// Gives one entry per layer, static ones included, so that an entry's index is its layer's index.
// The comparison below relies on that.
std::vector<std::string> shownStates(const PlacedGauge& gauge) {
    std::vector<std::string> shown;
    char text[96];
    for (const Layer& layer : gauge.scene.layers) {
        switch (layer.kind) {
            case LayerKind::Icon: std::snprintf(text, sizeof text, "frame %d", int(layer.frame)); break;
            // %g keeps six significant digits, so tiny movements do not count as a change:
            // 1500.001 and 1500.002 both read "value 1500".
            case LayerKind::Needle: std::snprintf(text, sizeof text, "value %g", layer.value); break;
            case LayerKind::Strip: std::snprintf(text, sizeof text, "x %g, y %g", layer.value, layer.valueY); break;
            // The buffer is reused, so without this a static layer would repeat the text of the
            // layer before it.
            case LayerKind::Static: text[0] = '\0'; break;
        }
        shown.push_back(text);
    }
    return shown;
}

std::string describeShownChanges(const PlacedGauge& gauge, const std::vector<std::string>& before,
                                 const std::vector<std::string>& after) {
    // Indexed by the numeric value of LayerKind, so the order here must follow that enumeration.
    static const char* const kinds[] = {"static image", "icon", "needle", "moving image"};
    std::string out;
    char line[200];
    const std::vector<Layer>& layers = gauge.scene.layers;
    // Bounded by all three lengths, so snapshots shorter than the present scene are never read
    // past their end.
    for (std::size_t i = 0; i < layers.size() && i < before.size() && i < after.size(); ++i) {
        if (before[i] == after[i]) continue;
        // The element's own bitmap (an icon's first frame), numbered as the gauges are written: hexadecimal in
        // version 800, decimal in 610.
        const bool decimal = gauge.art != nullptr && gauge.art->headerVersion() == kHeaderVersion610;
        // Steps back from the frame on show to the first: frame ids lie three apart in version 610
        // and one apart otherwise. Bitmap 1009 at frame 3 gives 1000 in 610 and 1006 otherwise.
        const std::uint32_t id = layers[i].bitmap - std::uint32_t(layers[i].frame) * (decimal ? 3u : 1u);
        const std::string bitmap = decimal ? std::to_string(id) : hex(id);
        std::snprintf(line, sizeof line, "  element %zu (%s, bitmap %s) shows %s -> %s\n", i,
                      kinds[static_cast<int>(layers[i].kind)], bitmap.c_str(), before[i].c_str(), after[i].c_str());
        out += line;
    }
    return out;
}

}  // namespace host
