/*
 * Draws preview pictures of single gauges and of a whole panel and writes them as PNG files. A
 * gauge's states come from a table of samples where it has them and otherwise from its own
 * records, and showState draws each one on a newly loaded panel. State pictures that repeat an
 * earlier one are dropped, while those of clicks and named scenarios are kept. The whole panel
 * follows, once for each named state and once more as panel.png. A gauge that fails is noted and
 * the run goes on, with one pool of runners shared throughout.
 */
#include "host/panel/preview.h"

#include <algorithm>
#include <map>
#include <set>

#include "host/drawing/png.h"
#include "host/panel/area_overlay.h"
#include "host/panel/library_search.h"
#include "host/panel/panel.h"
#include "host/reader/gauge_records.h"
#include "host/panel/panel_layout.h"

namespace host {
namespace {

// Sample states for gauges whose pictures the records alone cannot drive:
// `rest` joins every state of the gauge, `states` replace those derived from
// its icons and needles.
struct Sample {
    // The name becomes part of the picture's file name, and the values are pairs of variable and
    // text that assignmentsOf parses when they are needed. The members are views, so they must
    // refer to text that outlives them, as literals do.
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string_view>> values;
};
// With `states` given and no name in `rest`, the gauge gets no resting picture at all, as with
// vorn_gear_pos. With `states` empty, the derived ones are used on top of `rest`.
struct GaugeSamples {
    std::string_view gauge;
    Sample rest = {};
    std::vector<Sample> states = {};
};

// The capacity stays at 100, so the contents read as a percentage of a full tank.
std::vector<Sample> tank(std::string_view contents, std::string_view capacity) {
    return {{"empty", {{contents, "0"}, {capacity, "100"}}},
            {"half", {{contents, "50"}, {capacity, "100"}}},
            {"full", {{contents, "100"}, {capacity, "100"}}}};
}

// Matched against the name in the gauge's records, not the name of its file.
const std::vector<GaugeSamples> kSamples = {
    {.gauge = "vorn_gear_pos",
     .states = {{"up", {{"gear.left", "0"}, {"gear.nose", "0"}, {"gear.right", "0"}}},
                {"travelling", {{"gear.left", "37"}, {"gear.nose", "61"}, {"gear.right", "85"}}},
                {"down", {{"gear.left", "100"}, {"gear.nose", "100"}, {"gear.right", "100"}}}}},
    {.gauge = "PropOSKLeftFuel", .states = tank("fuel.left", "fuel.left.capacity")},
    {.gauge = "PropOSKRightFuel", .states = tank("fuel.right", "fuel.right.capacity")},
    {.gauge = "PropOSKLeftFuelVX", .states = tank("fuel.vx", "fuel.vx.capacity")},
    {.gauge = "PropOSKRightFuelVX", .states = tank("fuel.vx", "fuel.vx.capacity")},
    {.gauge = "oskxpnd", .rest = {"1200", {{"xpdr", "1200"}}}},
    {.gauge = "osknav2", .rest = {"113.45", {{"nav2", "113.45"}}}},
    {.gauge = "oskdme", .rest = {"12.7nm", {{"dme1", "12.7"}, {"dme2", "3.4"}}}},
    // The red pointer stands where the main needle does not cover it.
    {.gauge = "vorn_ASI",
     .rest = {"rest", {{"airspeed.max", "250"}}},
     .states = {{"100kt", {{"airspeed", "100"}}}, {"200kt", {{"airspeed", "200"}}}, {"320kt", {{"airspeed", "320"}}}}},
};

// A sample without values gives an empty list, so the gauge then starts from whatever its panel
// loads with.
std::vector<Assignment> assignmentsOf(const Sample& sample) {
    std::vector<Assignment> out;
    for (const auto& [name, value] : sample.values) out.push_back(parseAssignment(name, value));
    return out;
}

// A value in display units as a file name can hold it: "30inHg", "50pct".
std::string fileWord(std::uint32_t token, double raw) {
    // A token without a known variable still gets a word of its own: the token, a dash and the raw
    // value.
    const Variable* v = findVariable(token);
    std::string text =
        v != nullptr ? formatDisplayValue(*v, raw) : std::to_string(token) + "-" + formatRawValue(token, raw);
    std::string word;
    for (const char c : text) {
        if (c == ' ') continue;
        word += c == '%' ? std::string("pct") : std::string(1, c);
    }
    return word;
}

struct Icon {
    std::uint32_t token, frameCount;
};

// What a gauge's records say it shows, read from the file alone; the records read through the view.
GaugeRecords recordsOf(const ModuleView& view) {
    // The first error ends the work on this gauge, so iconsOf and derivedStates run on records
    // that reported none.
    GaugeRecords records = readGaugeRecords(view);
    if (const Finding* error = records.firstError()) throw LoadError(error->rejection(view.file().name()));
    return records;
}

// Keeps the order of the records, which matters because derivedStates names its icon states after
// the first icon.
std::vector<Icon> iconsOf(const GaugeRecords& records) {
    std::vector<Icon> icons;
    for (const ElementNode& element : records.elements) {
        if (element.kind != kIcon) continue;
        const std::uint32_t token = element.record.u32("variable.token");
        // The clock drives no picture: the radios bind it and read their own state.
        if (token != 0 && token != 1) icons.push_back({token, element.record.u32("frameCount")});
    }
    return icons;
}

// An unknown token counts as no switch, so a single one is enough to make restName answer "rest".
bool isSwitch(std::uint32_t token) {
    const Variable* v = findVariable(token);
    return v != nullptr && v->format == Format::Switch;
}

// Two separate runs, each on top of `rest`: first the icon frames, then the points of the needles'
// tables. A gauge with neither gives an empty list, and gaugeStates then adds the resting state
// alone.
std::vector<PreviewState> derivedStates(const GaugeRecords& records, const std::vector<Assignment>& rest) {
    std::vector<PreviewState> states;
    const std::vector<Icon> icons = iconsOf(records);
    std::uint32_t frames = 0;
    // The cap bounds the number of pictures whatever the records claim: icons of 2 and 40 frames
    // give k from 1 to 15.
    for (const Icon& icon : icons) frames = std::max(frames, std::min(icon.frameCount, 16u));
    for (std::uint32_t k = 1; k < frames; ++k) {
        // Without icons `frames` stays 0 and this loop does not run, so front() has an element to
        // return.
        PreviewState state{fileWord(icons.front().token, k), rest, {}};
        // The icons step together with the same k, which avoids a picture for every combination of
        // their frames.
        for (const Icon& icon : icons) state.assignments.push_back({icon.token, double(k), ""});
        states.push_back(state);
    }
    // Needles without a table are kept out because the clamp below subtracts one from the table's
    // size, which would wrap round at zero.
    std::vector<const ElementNode*> needles;
    for (const ElementNode& element : records.elements)
        if (element.kind == kNeedle && element.record.u32("variable.token") != 0 && !element.scale.empty())
            needles.push_back(&element);
    // One state per point of the longest table, named by that point's value.
    const ElementNode* longest = nullptr;
    for (const ElementNode* needle : needles)
        if (longest == nullptr || needle->scale.size() > longest->scale.size()) longest = needle;
    const std::size_t points = longest != nullptr ? longest->scale.size() : 0;
    for (std::size_t i = 0; i < points; ++i) {
        const double value = longest->scale[i].f64("value");
        PreviewState state{fileWord(longest->record.u32("variable.token"), value), rest, {}};
        for (const ElementNode* needle : needles) {
            // A shorter table stays at its last point: with tables of 9 and 3 points, i = 5 takes
            // index 5 of the first and index 2 of the second.
            const auto& scale = needle->scale;
            state.assignments.push_back(
                {needle->record.u32("variable.token"), scale[std::min(i, scale.size() - 1)].f64("value"), ""});
        }
        states.push_back(state);
    }
    return states;
}

// "off" for a plate of switches at rest, else "rest".
std::string restName(const GaugeRecords& records) {
    const std::vector<Icon> icons = iconsOf(records);
    const bool needles = std::ranges::any_of(records.elements, [](const ElementNode& e) { return e.kind == kNeedle; });
    // The check for icons is needed because all_of is true for an empty list, which would call a
    // gauge without icons "off".
    const bool switches = !icons.empty() && !needles &&
                          std::ranges::all_of(icons, [](const Icon& icon) { return isSwitch(icon.token); });
    return switches ? "off" : "rest";
}

// "click-xpdr.digit1.next", or "click-area3" for an area that sends no key event.
std::string clickName(const AreaEvents& area, int number) {
    // Only the first key event gives the name, so two areas can come back with the same one.
    // gaugeStates tells them apart.
    if (area.keyEvents.empty()) return "click-area" + std::to_string(number);
    const KeyEvent* e = findKeyEvent(area.keyEvents.front());
    return "click-" + (e != nullptr ? std::string(e->name) : std::to_string(area.keyEvents.front()));
}

// Writes the states first, then the clicks, then the named scenarios. When one of them throws, the
// pictures written before it stay in the folder and writePreviews records the failure.
void writeGaugePreviews(const std::filesystem::path& file, const std::vector<NamedState>& named,
                        const std::filesystem::path& outDir, std::ostream& progress,
                        const std::shared_ptr<RunnerPool>& runners) {
    const std::string name = file.stem().string();
    GaugeStates states = gaugeStates(file, runners);
    std::vector<Image> pictures;
    std::vector<std::string> written;
    auto write = [&](const std::string& state, const Image& picture) {
        writePng(outDir / (name + "-" + state + ".png"), picture);
        written.push_back(state);
    };
    for (const PreviewState& state : states.states) {
        Image picture = showState(file, state, runners);
        if (std::ranges::find(pictures, picture) != pictures.end()) {
            states.leftOut.push_back(state.name + " looks like an earlier one");
            continue;
        }
        // Written before the move below gives the picture away.
        write(state.name, picture);
        pictures.push_back(std::move(picture));
    }
    // Each area clicked once from rest: what each control does, kept even where it looks like another picture.
    for (const PreviewState& click : states.clicks) write(click.name, showState(file, click, runners));
    for (const NamedState& n : named) {
        Panel panel(file, {.libraryDir = {}, .runners = runners});
        runScenario(n.scenario, panel, {});
        write(n.name, panel.draw());
    }
    // Completes the progress line that writePreviews opened. There is a first picture to measure,
    // since gaugeStates returns at least one state and the first has nothing earlier to repeat.
    progress << pictures.front().width << "x" << pictures.front().height << ", " << written.size() << " pictures:";
    for (const std::string& state : written) progress << " " << state;
    if (!states.leftOut.empty()) {
        progress << " (not drawn:";
        for (std::size_t i = 0; i < states.leftOut.size(); ++i) progress << (i == 0 ? " " : "; ") << states.leftOut[i];
        progress << ")";
    }
    progress << "\n";
}

}  // namespace

// Lists what to draw without drawing it. The panel loaded here serves only to read the records and
// discover the areas; showState loads its own, so nothing done to this one reaches a picture.
GaugeStates gaugeStates(const std::filesystem::path& file, const std::shared_ptr<RunnerPool>& runners) {
    GaugeStates out;
    Panel panel(file, {.libraryDir = {}, .runners = runners});
    const PlacedGauge& gauge = panel.gauges().front();
    // The records read through this view and the view through the panel's gauge, so the order of
    // these declarations keeps each alive longer than what is built on it.
    const ModuleView view(gauge.art->file());
    const GaugeRecords records = recordsOf(view);
    const auto samples = std::ranges::find(kSamples, records.name, &GaugeSamples::gauge);
    const bool sampled = samples != kSamples.end();
    std::vector<Assignment> rest;
    if (sampled) rest = assignmentsOf(samples->rest);
    // A sample with only `rest`, such as oskdme, goes to the other branch, where its values sit
    // under every derived state.
    if (sampled && !samples->states.empty()) {
        for (const Sample& sample : samples->states) {
            PreviewState state{std::string(sample.name), rest, {}};
            // Added after the resting values: "100kt" of vorn_ASI sets airspeed.max to 250, then
            // airspeed to 100.
            for (const Assignment& a : assignmentsOf(sample)) state.assignments.push_back(a);
            out.states.push_back(state);
        }
    } else {
        out.states = derivedStates(records, rest);
    }
    // The resting state last: where it looks like a named one (a needle held at its first point), that name stays.
    if (!sampled || samples->states.empty() || !samples->rest.name.empty())
        out.states.push_back(
            {sampled && !samples->rest.name.empty() ? std::string(samples->rest.name) : restName(records), rest, {}});

    std::set<std::string> clickNames;
    int number = 0;
    for (const AreaEvents& area : discoverAreaEvents(panel, gauge)) {
        // Counted before the test below, so an area off the face still uses up its number and the
        // later ones keep theirs.
        ++number;
        // The middle of the area, rounded down: a box at x = 10 and 25 wide is clicked at 22. The
        // range is tested before the values are narrowed to int.
        const std::int64_t x = area.box.x + area.box.width / 2, y = area.box.y + area.box.height / 2;
        if (x < 0 || y < 0 || x >= gauge.faceWidth() || y >= gauge.faceHeight()) {
            out.leftOut.push_back("area " + std::to_string(number) + " lies off the face");
            continue;
        }
        std::string name = clickName(area, number);
        // A repeated name gets the area's number, or both pictures would go to the same file.
        if (!clickNames.insert(name).second) name += "-area" + std::to_string(number);
        out.clicks.push_back({name, rest, {{int(x), int(y)}}});
    }
    return out;
}

// The state on a freshly loaded gauge, so no state leaks into the next.
Image showState(const std::filesystem::path& file, const PreviewState& state,
                const std::shared_ptr<RunnerPool>& runners) {
    Panel panel(file, {.libraryDir = {}, .runners = runners});
    // The order matters: the values are set before the tick and the clicks come after it, so a
    // click meets a gauge that has already run with them.
    applyAssignments(state.assignments, panel.variables());
    panel.tick();
    for (const auto& [x, y] : state.clicks) panel.click(x, y);
    Image picture = panel.picture();
    // Tested after the picture is taken, so problems from drawing count too. The first one is
    // thrown and the picture is dropped.
    if (!panel.problems().empty()) throw GaugeFault(panel.problems().front());
    return picture;
}

// Gives each library file once, in the order of first use, windows before vcockpits. A library the
// search does not find is passed over without an error.
std::vector<std::filesystem::path> placedLibraries(const PanelConfig& config,
                                                   const std::vector<std::filesystem::path>& gaugesFolders) {
    const LibrarySearch search(config.file, gaugesFolders);
    std::vector<std::filesystem::path> files;
    for (const auto* kind : {&config.windows, &config.vcockpits})
        for (const PanelWindow& section : *kind)
            for (const GaugePlacement& g : section.gauges)
                if (const auto file = search.find(g.library); file && std::ranges::find(files, *file) == files.end())
                    files.push_back(*file);
    return files;
}

std::vector<NamedState> readNamedStates(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // An unreadable folder leaves the loop empty, so the error is looked at here. A readable
    // folder without .json files is no error and gives an empty list.
    if (error) throw ScenarioError(folder.string() + ": cannot read the named states: " + error.message());
    std::ranges::sort(files);
    std::vector<NamedState> states;
    // The file's name without its extension becomes the state's name, and with it part of the
    // picture's file name.
    for (const auto& file : files) states.push_back({file.stem().string(), readScenario(file)});
    return states;
}

// Failures of single gauges are collected and returned, but an exception while the whole panel is
// drawn goes on to the caller.
std::vector<std::string> writePreviews(const PreviewInput& input, const std::filesystem::path& outDir,
                                       std::ostream& progress) {
    std::filesystem::create_directories(outDir);
    std::vector<std::string> failures;
    // One set of runners for every picture: each state loads its gauge afresh in them.
    const auto runners = std::make_shared<RunnerPool>();
    for (std::size_t n = 0; n < input.gauges.size(); ++n) {
        const std::filesystem::path& file = input.gauges[n];
        // Flushed before the work starts, so the gauge in hand is shown while it is being drawn.
        progress << "[" << n + 1 << "/" << input.gauges.size() << "] " << file.stem().string() << ": " << std::flush;
        try {
            writeGaugePreviews(file, input.states, outDir, progress, runners);
        } catch (const std::exception& error) {
            progress << "failed\n";
            failures.push_back(error.what());
        }
    }

    std::vector<GaugeSize> sizes;
    if (!input.panel)
        for (const auto& file : input.gauges) {
            // A gauge that cannot be measured is left out of the sample panel, which is then laid
            // out from the others.
            try {
                sizes.push_back(measureGauge(file));
            } catch (const std::exception&) {
                // reported with the gauge's own pictures above
            }
        }
    const PanelConfig config = input.panel ? *input.panel : sampleConfig(sizes);
    // Without a configuration in the input, the first gauge's folder is the one searched, so
    // input.gauges must not be empty then.
    const std::vector<std::filesystem::path> folders =
        input.panel ? input.gaugesFolders : std::vector{input.gauges.front().parent_path()};
    auto drawPanel = [&](const std::string& name, const Scenario* scenario) {
        // Loaded anew on each call, so one named state leaves nothing behind for the next.
        Panel panel(config, folders, {.libraryDir = {}, .runners = runners});
        // On the panel, a step that finds no gauge to click is said; a lone gauge's previews skip them quietly.
        if (scenario != nullptr)
            runScenario(*scenario, panel,
                        {.note = [&](const std::string& line) { progress << "warning: " << line << "\n"; }});
        const Image picture = panel.picture();
        writePng(outDir / name, picture);
        progress << name << ": " << picture.width << "x" << picture.height << ", " << panel.gauges().size()
                 << " gauges\n";
        // A problem already listed in the same words, perhaps from an earlier state, is not added
        // again.
        for (const std::string& problem : panel.problems())
            if (std::ranges::find(failures, problem) == failures.end()) failures.push_back(problem);
        return picture;
    };
    // panel.png shows the state named exactly "cruise" when there is one, besides its own
    // panel-cruise.png, and otherwise the panel with no scenario run.
    const auto cruise = std::ranges::find(input.states, std::string("cruise"), &NamedState::name);
    for (const NamedState& state : input.states) drawPanel("panel-" + state.name + ".png", &state.scenario);
    drawPanel("panel.png", cruise != input.states.end() ? &cruise->scenario : nullptr);
    return failures;
}

}  // namespace host
