// panelhost build: a plug-in from a gauge description, through the gauge kit.
#include <iostream>
#include <optional>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/making/gauge_build.h"
#include "host/making/scratch_folder.h"
#include "host/drawing/output_file.h"

namespace host::commands {
namespace {

namespace fs = std::filesystem;

// Checks the arguments, settles on a gauge kit and a build folder, lets making::buildGauge turn
// the description into a plug-in there, and writes the bytes it returns to the output file. Kit
// and folder are settled first, so a wrong argument ends in a UsageError before the build starts.
// The rest of the program reaches run through the function pointer in kBuild.
constexpr const char* kUsage = "panelhost build <gauge.toml> [-o FILE.gau] [--keep DIR] [--kit DIR] [--no-sandbox]";

// Returns 0 or throws: a failed build or write leaves as an exception, which takes the place of a
// non-zero return here.
int run(std::span<char*> args) {
    const Arguments a = parseArguments("build", args, "-o --keep --kit --no-sandbox");
    expectPositional(a, 1, 1, kUsage);
    // A kit named on the command line wins over the one in the bundle.
    const fs::path kit = a.value("--kit") ? fs::path(*a.value("--kit")) : making::bundledKit();
    // With an error_code the test below answers false for a folder that is missing or cannot be
    // read, instead of throwing, so both end in the message about --kit.
    std::error_code error;
    if (!fs::is_regular_file(kit / "cmake" / "gauge.cmake", error))
        throw UsageError("no gauge kit in " + kit.string() + ": name one with --kit <panelhost bundle>/kit");

    // Declared outside the branches because the folder has to last through the build below; a
    // local in the else branch would be destroyed at its closing brace. It stays empty with
    // --keep.
    std::optional<making::ScratchFolder> scratch;
    if (const auto keep = a.value("--keep")) {
        // claimKeptFolder answers with the problem in words, and an empty answer means the folder
        // may be used. Asking before the build keeps a refused folder from being built in.
        if (const std::string problem = making::claimKeptFolder(*keep); !problem.empty()) throw UsageError(problem);
    } else {
        scratch.emplace("panelhost-build");
    }
    // scratch is empty exactly when --keep was given, so the value read on the right is there
    // whenever that side is evaluated.
    const fs::path folder = scratch ? scratch->path() : fs::path(*a.value("--keep"));
    const making::BuiltGauge built = making::buildGauge(a.positional[0], folder, kit);
    for (const std::string& warning : built.warnings) printWarning(warning);
    // Without -o the folder part is dropped, so the plug-in lands in the current folder: a built
    // file x/oil_temp.gau is written as oil_temp.gau.
    const fs::path output = a.value("-o").value_or(built.file.filename().string());
    // The bytes come from the build's result in memory, not from a second read of the file in the
    // build folder.
    writeFile(output, built.bytes);
    std::cout << "wrote " << output.string() << "\n";
    return 0;
}

}  // namespace

// Starting with a std::string makes each + a string concatenation, since two literals cannot be
// added. The sample in the text is consistent with itself: 559.67 lies 100 above 459.67, linear
// turns that into 100, and the scale puts 100 at 40 degrees.
const Command kBuild{
    "build", "make a plug-in from a gauge description (TOML) with the gauge kit",
    std::string("usage: ") + kUsage +
        "\n\n"
        "Reads a second-generation gauge described in TOML, writes its source and bitmaps, builds them with the\n"
        "gauge kit's add_gauge() (cmake and g++-mingw-w64-i686), lints the plug-in and writes it. A mistake in\n"
        "the description is one line naming its file and line: gauge.toml:12: no variable is called 'rpm9' ...\n"
        "The kit's build runs in the sandbox gauges run in (bubblewrap: no network, the system read-only, writing\n"
        "only into its build folder). Pictures lie in the description's folder, links followed; each is at most\n"
        "4096 pixels a side, and all of them together at most 1048576 pixels.\n"
        "\n"
        "  -o FILE.gau       where to write the plug-in (default: <gauge name>.gau here)\n"
        "  --keep DIR        build in DIR and keep it: the generated source, bitmaps and build folder, which\n"
        "                    a later build with the same DIR reuses (default: a temporary folder); DIR is new,\n"
        "                    empty or kept by an earlier build (it holds .panelhost-build), never a folder of\n"
        "                    your own files\n"
        "  --kit DIR         the gauge kit to build with (default: the kit folder of this bundle)\n"
        "  --no-sandbox      run the kit's build (cmake and the compiler) without the sandbox, where\n"
        "                    bubblewrap is missing (only descriptions you trust)\n"
        "\n"
        "A description: the gauge, its face, its elements (kind static, icon, needle or strip) and click areas.\n"
        "Pictures are PNG or BMP files beside it; variables and key events go by name (panelhost vars) or number.\n"
        "\n"
        "  gauge = \"oil_temp\"\n"
        "  [face]\n"
        "  picture = \"plate.png\"\n"
        "  [[element]]\n"
        "  name = \"needle\"\n"
        "  kind = \"needle\"\n"
        "  picture = \"needle.png\"                            # pointing right\n"
        "  position = [80, 80]                                # its turning point on the face\n"
        "  pivot = [8, 4]                                     # and in its picture\n"
        "  variable = 3000\n"
        "  linear = [[459.67, 0], [609.67, 150]]              # the variable on a straight line\n"
        "  scale = [[0, -120], [50, -40], [100, 40], [150, 120]]   # value, degrees clockwise from straight up\n"
        "  [[area]]\n"
        "  box = [0, 120, 160, 40]                            # x, y, width, height\n"
        "  event = \"light.panel.toggle\"\n"
        "\n"
        "Also: an icon's frames = [...] with steps = [[from, frame], ...]; ratio = [numerator, denominator];\n"
        "a strip's picture and window with [element.x] or [element.y] range = [low, high]; points = [[px, py,\n"
        "value], ...] for a scale; id, depth = 8, image_flags, failures, parent; sound_library, tooltip,\n"
        "variables; an area's cursor, value and sound.\n"
        "\n"
        "Example:\n"
        "  panelhost build oil_temp.toml -o oil_temp.gau\n"
        "  panelhost render oil_temp.gau --set 3000=559.67 -o oil_temp.png\n",
    run};

}  // namespace host::commands
