// panelhost diff: two gauge files, two panels or two pictures compared state by state.
#include <functional>
#include <iostream>
#include <set>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/drawing/picture_difference.h"
#include "host/drawing/png.h"
#include "host/panel/preview.h"
#include "host/reader/text.h"

namespace host::commands {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "panelhost diff <A> <B> [--set NAME=VALUE]... [--scenario FILE]... [--states DIR] [--gauges DIR]... [-o DIR]";

enum class Kind { Gauge, Panel, Picture };

// The directory test comes first, so a folder counts as a panel whatever its name ends in. The
// extension is compared in lower case, so "Panel.CFG" is a panel too. The error code keeps a path
// that cannot be looked up from throwing here: it is then judged by its extension alone, and a
// missing file comes to light when it is opened.
Kind kindOf(const std::string& given) {
    std::error_code error;
    const std::string extension = lowerCase(fs::path(given).extension().string());
    if (fs::is_directory(given, error) || extension == ".cfg") return Kind::Panel;
    if (extension == ".gau" || extension == ".dll") return Kind::Gauge;
    if (extension == ".png") return Kind::Picture;
    throw UsageError("'" + given +
                     "' is not a gauge file (.gau), a panel (panel.cfg or its folder) or a picture (.png)");
}

// A state as both sides are drawn in it.
struct State {
    std::string name;
    // Nothing is drawn until this is called with the path of A or B. The functions made by States
    // hold its address, so the States object must outlive them and stay where it is.
    std::function<Image(const std::string& side)> draw;
};

// Gathers the states that both sides are drawn in and keeps what the drawings share: the runner
// pool, the scenarios and the problems already printed. Call checkSets before drawing, so that bad
// arguments are refused first, and anyProblem after it.
class States {
public:
    States(const Arguments& a, Kind kind) : a_(a), kind_(kind) {
        // Scenario files come first, in the order given, then the named states of the folder. The
        // list must be complete when the constructor ends, because the functions made in of()
        // refer to its elements and a growing vector would move them.
        for (const std::string& file : a.valuesOf("--scenario"))
            scenarios_.push_back({fs::path(file).stem().string(), readScenario(file)});
        if (const auto folder = a.value("--states"))
            for (NamedState& named : readNamedStates(*folder)) scenarios_.push_back(std::move(named));
        for (const NamedState& named : scenarios_)
            for (const std::string& warning : named.scenario.warnings) printWarning(warning);
    }

    // Lists the states in the order they are reported: the picture alone for pictures; otherwise
    // the preview states of the gauges or the panel at rest, followed by one state for each
    // scenario.
    std::vector<State> of(const std::string& sideA, const std::string& sideB) {
        std::vector<State> states;
        if (kind_ == Kind::Picture) return {{"picture", [](const std::string& side) { return readPng(side); }}};
        if (kind_ == Kind::Gauge) {
            // The preview's states of each, those of A first; B's new ones after.
            std::set<std::string> names;
            // A name is taken once, with the values it had where it was first seen. If A has
            // "rest" and "on" and B has "on" and "off", the result is rest, on, off, and "on" is
            // drawn with A's values on both sides, so the two pictures stay comparable.
            for (const std::string& side : {sideA, sideB}) {
                const GaugeStates own = gaugeStates(side, runners_);
                for (const auto* list : {&own.states, &own.clicks})
                    for (const PreviewState& state : *list)
                        if (names.insert(state.name).second) states.push_back(gaugeState(state));
            }
        } else {
            states.push_back({"rest", [this](const std::string& side) {
                                  const auto panel = prepared(side);
                                  return reported(*panel, panel->picture());
                              }});
        }
        for (const NamedState& named : scenarios_)
            states.push_back({named.name, [this, &named](const std::string& side) {
                                  // Each drawing opens a new panel, so variables changed by one
                                  // scenario or one side do not carry over to the next.
                                  const auto panel = prepared(side);
                                  runScenario(named.scenario, *panel, {});
                                  return reported(*panel, panel->picture());
                              }});
        return states;
    }

    // The --sets checked against what A reads, with their warnings, once.
    void checkSets(const std::string& sideA) {
        if (kind_ == Kind::Picture) {
            if (!a_.sets.empty() || a_.value("--scenario") || a_.value("--states"))
                throw UsageError("pictures are compared as they are: no --set, --scenario or --states");
            // A picture has no variables to check, and going on would try to open it as a panel.
            return;
        }
        // The panel opened here serves the check and is dropped at once; the drawings open their
        // own.
        applySets(a_, *open(sideA));
    }

    // Drawing is what fills the set, so the answer means something only once the states have been
    // drawn.
    bool anyProblem() const { return !reported_.empty(); }

private:
    // The picture, after each problem of a gauge that does not run, said once.
    Image reported(const Panel& panel, const Image& picture) {
        // The caller's picture() argument is evaluated before this body starts, so problems that
        // arise while drawing are already in the list. The set spans both sides and all states: a
        // problem with the same text is printed once, even if it returns in ten states.
        for (const std::string& problem : panel.problems())
            if (reported_.insert(problem).second) std::cerr << "panelhost: " << problem << "\n";
        return picture;
    }

    std::unique_ptr<Panel> open(const std::string& side) {
        const Panel::Options options{.libraryDir = {}, .runners = runners_};
        // A gauge file is put on a panel by itself; a panel is read from its configuration, with
        // the folders to look for its libraries in.
        if (kind_ == Kind::Gauge) return std::make_unique<Panel>(side, options);
        return std::make_unique<Panel>(readPanelConfig(configFile(side)), gaugesFolders(a_), options);
    }

    std::unique_ptr<Panel> prepared(const std::string& side) {
        auto panel = open(side);
        // The --set values go in before the caller runs a scenario, so the scenario can still
        // change them.
        applyAssignments(a_.sets, panel->variables());
        return panel;
    }

    State gaugeState(PreviewState state) {
        // Put in front of the state's own assignments, so that applied in order a state's own
        // value for the same variable comes last and wins. With --set X=1 and a state holding X=5,
        // the list reads X=1, X=5.
        state.assignments.insert(state.assignments.begin(), a_.sets.begin(), a_.sets.end());
        // The state is captured by copy, since the parameter is gone by the time the function is
        // called.
        return {state.name, [this, state](const std::string& side) { return showState(side, state, runners_); }};
    }

    // Held by reference: the parsed arguments must outlive this object.
    const Arguments& a_;
    Kind kind_;
    // One pool for every panel and preview of the comparison, instead of one for each drawing.
    std::shared_ptr<RunnerPool> runners_ = std::make_shared<RunnerPool>();
    std::vector<NamedState> scenarios_;
    std::set<std::string> reported_;
};

std::string sizeOf(const Image& picture) {
    return std::to_string(picture.width) + "x" + std::to_string(picture.height);
}

int run(std::span<char*> args) {
    const Arguments a = parseArguments("diff", args, "--set --scenario --states --gauges -o " + kRunnerOptions);
    expectPositional(a, 2, 2, kUsage);
    const std::string& sideA = a.positional[0];
    const std::string& sideB = a.positional[1];
    const Kind kind = kindOf(sideA);
    // The kinds must match, since the kind of A alone decides from here on how both sides are
    // opened.
    if (kindOf(sideB) != kind) throw UsageError("compare two of a kind: gauge files, panels or pictures");
    if (kind != Kind::Panel && a.value("--gauges")) throw UsageError("--gauges goes with panels");
    const auto output = a.value("-o");
    // Done before any drawing, so an output folder that cannot be made fails at once; one that
    // exists already is accepted.
    if (output) fs::create_directories(*output);

    States states(a, kind);
    states.checkSets(sideA);
    int differing = 0, count = 0;
    for (const State& state : states.of(sideA, sideB)) {
        ++count;
        // A and B are drawn one after the other from the same state, each from its own path.
        const Image pictureA = state.draw(sideA), pictureB = state.draw(sideB);
        const PictureDifference difference = comparePictures(pictureA, pictureB);
        std::cout << state.name << ": ";
        if (difference.none()) {
            std::cout << "same\n";
            continue;
        }
        ++differing;
        // The sizes are printed only if they differ, ahead of the pixel count, as in "100x80 and
        // 100x90, 1000 pixels differ, in 0,80 100x10".
        if (pictureA.width != pictureB.width || pictureA.height != pictureB.height)
            std::cout << sizeOf(pictureA) << " and " << sizeOf(pictureB) << ", ";
        const Box& box = difference.box;
        std::cout << difference.pixels << " pixels differ, in " << box.x << "," << box.y << " " << box.width << "x"
                  << box.height;
        if (output) {
            const fs::path file = fs::path(*output) / (state.name + ".png");
            writePng(file, differencePicture(pictureA, pictureB, difference));
            std::cout << " (" << file.string() << ")";
        }
        std::cout << "\n";
    }
    // With 2 differing states out of 5 this prints "2 of 5 states differ", with none "no states
    // differ".
    std::cout << (differing == 0 ? "no" : std::to_string(differing) + " of " + std::to_string(count))
              << " states differ\n";
    // Equal pictures are not enough for 0: a gauge that fails in the same way on both panels can
    // draw the same picture twice, so a reported problem also gives 1.
    return differing == 0 && !states.anyProblem() ? 0 : 1;
}

}  // namespace

const Command kDiff{
    "diff", "two gauge files, panels or pictures compared state by state",
    std::string("usage: ") + kUsage +
        "\n\n"
        "Draws A and B in the same states and says, state by state, whether they differ: how many pixels\n"
        "and the box around them (x,y width x height). Exits 0 when nothing differs, 1 when anything does\n"
        "(or cannot be drawn), 2 for bad arguments, so a build can keep it among its tests.\n"
        "\n"
        "  <A> <B>           two gauge files (.gau): every state preview draws of each (switches, needles at\n"
        "                    their printed values, sample values, each click area clicked once)\n"
        "                    two panels (panel.cfg or its folder): the panel at rest\n"
        "                    two pictures (.png): the pictures as they are\n"
        "  -o DIR            for each state that differs, DIR/<state>.png: A, B, and B faded with the\n"
        "                    differing pixels in magenta, the box around them outlined\n"
        "  --set NAME=VALUE  set a variable on both, in every state, before the state's own values\n"
        "  --scenario FILE   one more state: the scenario run on both (named for the file)\n"
        "  --states DIR      one more state for each named state in DIR\n"
        "  --gauges DIR      where else the panels' libraries are\n" +
        std::string(kRunnerHelp) +
        "\n"
        "Examples:\n"
        "  panelhost diff dist/gauges/vorn_MP_1.gau build/gauges/vorn_MP_1.gau -o changes\n"
        "  panelhost diff dist/panel.cfg new/panel.cfg --states dist/states\n"
        "  panelhost diff before.png after.png -o changes\n",
    run};

}  // namespace host::commands
