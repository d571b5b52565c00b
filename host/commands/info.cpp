// panelhost info: what a gauge file holds, read from the file alone; with
// --run, also what one contained start and tick of the gauge tell.
#include <cstdio>
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/reader/gauge_summary.h"
#include "host/reader/host_imports.h"
#include "host/reader/mouse_names.h"
#include "host/reader/text.h"
#include "host/runner/run_summary.h"
#include "host/runner/runner_pool.h"

namespace host::commands {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* kUsage = "panelhost info <file.gau> [--run] [--json]";

// Every {"token": n} gets the catalogue's name beside it.
void addNames(json& node) {
    // Works in place on the whole tree. A token the catalogue does not know leaves its node
    // without a "name", so readers of the result cannot count on that key.
    if (node.is_object() && node.contains("token") && node["token"].is_number_unsigned()) {
        if (const Variable* v = findVariable(node["token"].get<std::uint32_t>())) node["name"] = v->name;
    }
    // Structured means an object or an array; numbers, texts and null end the recursion.
    if (node.is_structured())
        for (auto& child : node) addNames(child);
}

// Names beside the numbers of every mouse area: its cursor shape and its flag bits.
void addMouseNames(json& rects) {
    for (json& r : rects) {
        r["cursorName"] = cursorName(r["cursor"].get<std::int32_t>());
        // The flags are held as hexadecimal text and parsed in base 16, with or without a leading
        // 0x: "0x30" gives 48. Text that does not start with a number makes stoul throw.
        const auto flags = std::uint32_t(std::stoul(r["mouseFlags"].get<std::string>(), nullptr, 16));
        r["mouseFlagNames"] = mouseFlagNames(flags);
    }
}

// The face is the root's bitmap: the size at which a panel.cfg line places the gauge unscaled.
json face(const json& d, const std::string& library) {
    // Without an element tree there is no root to take a bitmap from; null is what printText tests
    // for.
    if (!d["elements"].is_object()) return nullptr;
    for (const json& bitmap : d["bitmaps"]) {
        // A bitmap record without a width cannot give a size, so it is passed over even if its id
        // is the root's, and the search goes on.
        if (bitmap["id"] != d["elements"]["bitmapId"] || !bitmap.contains("width")) continue;
        const std::string size = std::to_string(bitmap["width"].get<int>()) + ", " +
                                 std::to_string(bitmap["height"].get<int>());
        // For library "abc", gauge name "Dial" and a bitmap of 120 by 80, the line is
        // "gauge00=abc!Dial, 0, 0, 120, 80".
        return {{"width", bitmap["width"]},
                {"height", bitmap["height"]},
                {"panelConfigLine", "gauge00=" + library + "!" + d["header"]["name"].get<std::string>() + ", 0, 0, " +
                                        size}};
    }
    return nullptr;
}

std::string variableText(const json& variable) {
    // Token 0 stands for an element bound to nothing and is not looked up.
    const auto token = variable["token"].get<std::uint32_t>();
    return token == 0 ? "no variable" : tokenName(token);
}

std::string bitmapText(const json& header, std::uint32_t id) {
    // Version-800 gauges number their bitmaps in hexadecimal, the radios in decimal.
    return header["version"] == 800 ? hex(id) : std::to_string(id);
}

// Prints the element, then its children one level deeper, so a parent comes before its subtree.
// The indent is two spaces at depth 0, four at depth 1, six at depth 2.
void printElement(const json& e, const json& header, int depth) {
    std::string line = std::string(std::size_t(2 * depth + 2), ' ') + e["kind"].get<std::string>() + " bitmap " +
                       bitmapText(header, e["bitmapId"].get<std::uint32_t>()) + " at " +
                       std::to_string(e["pos"][0].get<int>()) + "," + std::to_string(e["pos"][1].get<int>());
    if (e["kind"] == "needle") {
        line += " pivot " + std::to_string(e["pivot"][0].get<int>()) + "," + std::to_string(e["pivot"][1].get<int>()) +
                ", " + variableText(e["variable"]) + ", " + std::to_string(e["scaleCount"].get<int>()) +
                " scale points";
    } else if (e["kind"] == "icon") {
        line += ", " + variableText(e["variable"]) + ", " + std::to_string(e["frameCount"].get<int>()) + " frames";
    } else if (e["kind"] == "moving") {
        line += ", x: " + variableText(e["x"]["variable"]) + ", y: " + variableText(e["y"]["variable"]);
    }
    // value() with a default copes with elements that have no updateCallback field. A moving
    // element's callback is looked for inside its "x" part instead.
    if (e.value("updateCallback", false) || (e.contains("x") && e["x"]["callback"] == true)) line += ", callback";
    std::puts(line.c_str());
    if (e.contains("children"))
        for (const json& child : e["children"]) printElement(child, header, depth + 1);
}

// Expects the description as run() completes it: "face" must be there, even if null, and the mouse
// areas must have their cursorName and mouseFlagNames. Calling it before those steps would read
// keys that do not exist.
void printText(const json& d) {
    const json& header = d["header"];
    std::printf("%s: gauge \"%s\", header version %d\n", d["file"].get<std::string>().c_str(),
                header["name"].get<std::string>().c_str(), header["version"].get<int>());
    if (d["face"].is_null()) {
        std::puts("face: the root's bitmap is missing");
    } else {
        std::printf("face: %d x %d; placed at that size in a panel.cfg window section:\n  %s\n",
                    d["face"]["width"].get<int>(), d["face"]["height"].get<int>(),
                    d["face"]["panelConfigLine"].get<std::string>().c_str());
    }
    std::puts("elements:");
    printElement(d["elements"], header, 0);
    std::puts("click areas (box on the gauge, in its pixels):");
    int areas = 0;
    for (const json& r : d["mouseRects"]) {
        // Areas of another kind are left out of the list and of the count, so a gauge holding
        // nothing but those is shown as having none.
        if (r["kind"] != "child") continue;
        ++areas;
        std::string flags;
        for (const json& name : r["mouseFlagNames"]) flags += (flags.empty() ? "" : " and ") + name.get<std::string>();
        std::printf("  %d,%d %dx%d, cursor %s, mouse flags %s\n", r["at"][0].get<int>(), r["at"][1].get<int>(),
                    r["at"][2].get<int>(), r["at"][3].get<int>(), r["cursorName"].get<std::string>().c_str(),
                    flags.empty() ? "none" : flags.c_str());
    }
    // For version 610 an empty list says nothing about the gauge, since its areas are handed over
    // only when it is installed; "none" would mislead.
    if (areas == 0) std::puts(header["version"] == 610 ? "  (handed over at install: see --run)" : "  none");
    // The key may be absent, and then not even the heading is printed.
    if (d.contains("variables")) {
        std::puts("free-standing variables:");
        for (const json& v : d["variables"])
            std::printf("  %s at %s\n", variableText(v).c_str(), v["at"].get<std::string>().c_str());
    }
    std::puts(d["imports"].empty() ? "imports: none" : "imports:");
    for (const json& i : d["imports"]) {
        const std::string shown = i.get<std::string>();
        const std::size_t bang = shown.find('!');
        // An import is written "module!function" and split at the first '!': "a.dll!f" is looked
        // up as "a.dll" and "f". One without a '!' counts as not provided, and the test on npos
        // keeps substr from being given a bad position.
        const bool provided = bang != std::string::npos && hostImport(shown.substr(0, bang), shown.substr(bang + 1));
        std::printf("  %s%s\n", shown.c_str(),
                    provided ? "" : " (not one the host provides: the gauge cannot run here)");
    }
    std::printf("bitmaps: %zu\n", d["bitmaps"].size());
}

// Builds one JSON description and prints it in either form, so text and JSON rest on the same
// data. The order matters: records first, then what the run adds, then names and face, which are
// derived from the result.
int run(std::span<char*> args) {
    const Arguments a = parseArguments("info", args, "--run --json " + kRunnerOptions);
    expectPositional(a, 1, 1, kUsage);
    const PeFile file = PeFile::read(a.positional[0]);
    const ModuleView view(file);
    const GaugeRecords records = readGaugeRecords(view);
    json description = moduleSummary(view, records);
    bool disagreed = false;
    if (a.flag("--run")) {
        // The file's records stay the truth: the run adds what only running tells, checked against them.
        const std::filesystem::path path(a.positional[0]);
        RunnerPool runners;
        const RunSummary run = runSummary(view, records, runners.runFacts(path, path.parent_path()));
        // update() replaces whole values at the top level and does not merge lists, so a key the
        // run supplies takes the place of the one read from the file. It has to come before the
        // names are added, or the new values would lack them.
        description.update(run.json);
        for (const std::string& disagreement : run.disagreements) printWarning(path.string() + ": " + disagreement);
        // A disagreement does not stop the command: the description is still printed in full, and
        // the exit status becomes 1.
        disagreed = !run.disagreements.empty();
    }
    addNames(description);
    addMouseNames(description["mouseRects"]);
    // The library name in the panel line is the file name without folder and extension:
    // "dist/abc.gau" gives "abc".
    description["face"] = face(description, std::filesystem::path(a.positional[0]).stem().string());
    if (a.flag("--json"))
        std::cout << description.dump(2) << "\n";
    else
        printText(description);
    return disagreed ? 1 : 0;
}

}  // namespace

const Command kInfo{
    "info", "what a gauge file holds: records, click areas, imports, bitmaps (read, never run)",
    std::string("usage: ") + kUsage +
        "\n\n"
        "Reads the gauge file without running any of its code and prints its header, its face (the root\n"
        "bitmap's size, and the panel.cfg line that places the gauge at that size), its element tree with\n"
        "the variables each element binds (by name), its click areas with their boxes in the gauge's\n"
        "pixels, cursor shapes and mouse flags by name, its imports and bitmaps. A file that is not a\n"
        "gauge, or whose records point outside it, gets one line naming the record, field and address, and\n"
        "exit status 1. Any 32-bit DLL can be read: imports the host does not provide are listed, not\n"
        "refused.\n"
        "\n"
        "  --json            every record with every field, pointers shown as what they point to\n"
        "  --run             also start the gauge and run one tick (contained) to find what only running\n"
        "                    tells: the free-standing variables it refreshes, and a radio's click areas,\n"
        "                    which it hands over at install\n" +
        std::string(kRunnerHelp) +
        "\n"
        "Examples:\n"
        "  panelhost info dist/gauges/vorn_gear_pos.gau\n"
        "  panelhost info dist/gauges/oskxpnd.gau --run --json\n",
    run};

}  // namespace host::commands
