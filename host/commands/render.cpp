// panelhost render: a gauge or a panel as it shows after some ticks, as PNG, or every tick as an animation.
#include <functional>
#include <iomanip>
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/drawing/animation.h"
#include "host/drawing/output_file.h"
#include "host/drawing/png.h"
#include "host/panel/area_overlay.h"
#include "host/panel/click_report.h"

namespace host::commands {
namespace {

// Draws a gauge or panel as a still picture, as one picture per sheet, or as an animation.
// Arguments are checked and the scenario is read before the panel is opened; then come the --set
// values, the scenario, the extra ticks and at last the output. An animation gathers its frames
// along the way through one callback shared by the scenario and the tick loop, while the still
// picture is taken after the last tick. Problems with gauges are reported at the very end and turn
// the exit status to 1.
constexpr const char* kUsage =
    "panelhost render (<file.gau> | --panel FILE [--window NAME] [--each]) [--set NAME=VALUE]... [--scenario FILE] "
    "[--ticks N] [--areas] [-o out.png] [--animate out.gif|out.webp [--fps N]]";

// out.png → out-Window01.png
std::filesystem::path sheetFile(const std::filesystem::path& output, const std::string& section) {
    // Only the last part of the path is replaced, so the folder is kept: "shots/out.png" with
    // section Window01 gives "shots/out-Window01.png".
    std::filesystem::path file = output;
    file.replace_filename(output.stem().string() + "-" + section + output.extension().string());
    return file;
}

// Copies row by row, because rows in the source are as far apart as the whole picture is wide.
// Nothing is clipped: the rectangle must lie wholly inside the picture.
Image cropped(const Image& picture, int x, int y, int width, int height) {
    Image out(width, height);
    for (int row = 0; row < height; ++row)
        std::copy_n(&picture.at(x, y + row), width, &out.at(0, row));
    return out;
}

// --animate FILE and --fps N: every tick drawn into the file, at most N frames a second.
std::optional<Animation> animation(const Arguments& a) {
    const auto file = a.value("--animate");
    if (!file) {
        // A lone --fps would have no effect, so it is refused rather than silently ignored.
        if (a.value("--fps")) throw UsageError("--fps goes with --animate");
        return std::nullopt;
    }
    // The file name alone decides the format, so a wrong ending is refused before the panel is
    // opened.
    const auto format = animationFormat(*file);
    if (!format) throw UsageError("--animate writes a .gif or .webp file, not '" + *file + "'");
    // Both options act only on the still picture at the end of run, not on the frames, so they are
    // refused here even when -o is given as well.
    if (a.flag("--each") || a.flag("--areas"))
        throw UsageError("--animate draws the whole panel: no --each or --areas");
    // Without --fps there is a frame for every tick. That is also the upper limit, since the panel
    // is drawn once a tick and has nothing newer to show in between.
    const int fps = a.value("--fps") ? wholeNumber(*a.value("--fps"), "--fps") : kTicksPerSecond;
    if (fps < 1 || fps > kTicksPerSecond)
        throw UsageError("--fps must be 1 to " + std::to_string(kTicksPerSecond) + " (the ticks a second)");
    return Animation(*format, kTicksPerSecond, fps);
}

void writeAnimation(const std::filesystem::path& file, Animation& animation) {
    // The frame count and length are asked for after finish, so they describe the finished file.
    // The string_view below only borrows these bytes, which must stay alive until writeFile
    // returns.
    const std::vector<char> bytes = animation.finish();
    writeFile(file, std::string_view(bytes.data(), bytes.size()));
    // Fixed notation with two decimals prints a length of 1.5 as "1.50 s".
    std::cout << "wrote " << file.string() << ": " << animation.frames()
              << (animation.frames() == 1 ? " frame, " : " frames, ") << std::fixed << std::setprecision(2)
              << animation.seconds() << " s, " << bytes.size() << " bytes\n";
}

int run(std::span<char*> args) {
    const Arguments a = parseArguments(
        "render", args,
        "--set --scenario --ticks --areas --panel --gauges --window --each --animate --fps -o " + kRunnerOptions);
    expectPositional(a, 0, 1, kUsage);
    // Read ahead of opening the panel, because whether the scenario writes pictures itself decides
    // whether -o may be left out.
    const std::optional<Scenario> scenario =
        a.value("--scenario") ? std::optional(readScenario(*a.value("--scenario"))) : std::nullopt;
    const bool scenarioRenders = scenario && std::ranges::any_of(scenario->steps, [](const ScenarioStep& s) {
                                     return std::holds_alternative<RenderStep>(s);
                                 });
    // Made this early so that a bad --animate or --fps is refused before any gauge is loaded. It
    // stays empty when no animation was asked for.
    std::optional<Animation> frames = animation(a);
    // At least one kind of output must be asked for; otherwise the gauges would run with nothing
    // to show for it.
    if (!a.value("-o") && !scenarioRenders && !frames)
        throw UsageError("render needs -o out.png, --animate out.gif (or a scenario that renders)");
    if (scenario)
        for (const std::string& warning : scenario->warnings) printWarning(warning);

    const auto panel = openPanel(a, a.positional.empty() ? std::nullopt : std::optional(a.positional[0]));
    // The --set values go in before the scenario starts, so where both name the same variable the
    // scenario's value, coming later, is the one that holds.
    applySets(a, *panel);
    // A frame after the first tick and after every tick of simulated time.
    const std::function<void(Panel&)> drawFrame = [&](Panel& p) {
        // The callback is handed over in every case but draws only for an animation, which spares
        // other runs a drawing per tick. It refers to the local frames, so it must not be kept
        // beyond run.
        if (frames) frames->add(p.draw());
    };
    if (scenario)
        runScenario(*scenario, *panel,
                    {.click = [](const ClickResult& click) { std::cout << describeClick(click); },
                     .wrote = [](const std::filesystem::path& file) { std::cout << "wrote " << file.string() << "\n"; },
                     .note = printWarning,
                     .pictures = scenario->folder,
                     .ticked = drawFrame});
    else if (frames) {
        // Without a scenario nothing has ticked yet, so the first tick is made here to give the
        // animation its opening frame. With a scenario, the ticked callback delivers that frame.
        panel->tick();
        drawFrame(*panel);
    }
    // Counting starts at 1 because the first tick is already accounted for: --ticks 3 advances
    // twice, and --ticks 1 or no --ticks not at all. Advancing one tick at a time gives the
    // animation a frame for each.
    for (int tick = 1; tick < a.ticks.value_or(1); ++tick) {
        panel->advance(1);
        drawFrame(*panel);
    }
    // The file name is certain to be there, since frames is filled only when --animate was given.
    if (frames) writeAnimation(*a.value("--animate"), *frames);
    if (const auto output = a.value("-o")) {
        Image picture = panel->picture();
        // Drawn before the picture is cut up, so with --each the areas appear in the separate
        // files too. The overlay goes onto this local picture.
        if (a.flag("--areas")) drawAreas(*panel, picture);
        if (!a.flag("--each")) {
            writePng(*output, picture);
        } else {
            // Each window and virtual cockpit in a file of its own, as its sheet is drawn, without its title.
            for (const Panel::SheetPlace& place : panel->sheets()) {
                const Image& sheet = place.sheet->background;
                const std::filesystem::path file = sheetFile(*output, place.sheet->section);
                // The place gives the sheet's corner in the whole picture and the background its
                // size: a 300 by 200 sheet at (10, 40) is cut from columns 10 to 309 and rows 40
                // to 239.
                writePng(file, cropped(picture, place.x, place.y, sheet.width, sheet.height));
                std::cout << "wrote " << file.string() << "\n";
            }
        }
    }
    // Asked last, so the pictures are already written when a faulty gauge makes the status 1.
    return reportProblems(*panel) ? 1 : 0;
}

}  // namespace

// The help text states 18 ticks a second and 1/18 s by hand, while the checks use kTicksPerSecond;
// the two have to be changed together.
const Command kRender{
    "render", "draw a gauge or a panel as it shows after N ticks",
    std::string("usage: ") + kUsage +
        "\n\n"
        "Draws the gauge or panel as it shows after N ticks of simulated time and writes it as a PNG file.\n"
        "Runs the gauges' own code, contained: a gauge that faults or hangs is stopped, framed in red and\n"
        "reported, the others are drawn, and the exit status is 1.\n"
        "\n"
        "  -o out.png        the picture to write (not needed when the scenario renders its own)\n"
        "  --set NAME=VALUE  set a variable before the first tick; it must be one the gauge or panel reads\n"
        "  --scenario FILE   run a scenario (see panelhost help scenario) after --set; its clicks are reported\n"
        "                    and the pictures it writes are listed\n"
        "  --ticks N         draw after N ticks (default 1); each tick after the first is 1/18 s of simulated\n"
        "                    time: the clock counts one up and the simulation moves what moves\n"
        "  --areas           draw every click area over the picture, labelled with the key event it sends\n"
        "                    (inside the area where it fits, else nearby with a line to it)\n"
        "  --each            one picture per window and virtual cockpit: out-Window00.png, out-Vcockpit01.png\n"
        "  --animate FILE    every tick drawn into an animation that plays in a loop at the simulator's 18 ticks\n"
        "                    a second: the first tick, each tick the scenario advances, the N-1 ticks of --ticks N\n"
        "                    after it; clicks and sets show from the next frame. out.gif: each frame only the box\n"
        "                    that changed, in 256 colours of its own; out.webp: lossless, every pixel as drawn\n"
        "  --fps N           at most N frames a second (1 to 18), dropped evenly; each frame keeps its tick's time\n" +
        std::string(kRunnerHelp) + "\n" + std::string(kTargetHelp) + "\n" + std::string(kValueHelp) + "\n" +
        std::string(kCoordinateHelp) +
        "\n"
        "Examples:\n"
        "  panelhost render dist/gauges/vorn_MP_1.gau --set mp1=30inHg -o mp.png\n"
        "  panelhost render --panel dist/panel.cfg --scenario dist/states/cruise.json -o cruise.png\n"
        "  panelhost render dist/gauges/vorn_cowl_flap_switch.gau --scenario open.json --animate open.gif\n",
    run};

}  // namespace host::commands
