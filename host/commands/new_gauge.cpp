// panelhost new: a source folder for a gauge of one's own, modelled on one of
// the shipped designs and built with the gauge kit of this bundle.
#include <algorithm>
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/making/gauge_name.h"
#include "host/making/generated_text.h"
#include "host/making/install_root.h"
#include "host/making/starters/starter_folder.h"

namespace host::commands {
namespace {

namespace fs = std::filesystem;
using making::starters::Starter;

// Writes a starter source folder for a new gauge. The words, the name, the starter kind and the
// destination path are checked first, then the files are generated in memory, and only then is the
// folder written. Bad input is thrown as UsageError, which main reports with exit status 2, while
// trouble with the gauge kit only warns, because another kit can be named at build time. The kinds
// are spelled out by hand here and in the two messages of starterNamed, but lookup and the help
// list read allStarters, so a new kind needs those texts changed too.
constexpr const char* kUsage = "panelhost new gauge NAME --like dial|fuel|switch|lever|icon|radio [-o DIR]";

// gaugeNameProblem answers with a description of what is wrong, and an empty string means the name
// is acceptable.
void checkName(const std::string& name) {
    if (const std::string problem = making::gaugeNameProblem(name); !problem.empty()) throw UsageError(problem);
}

// Returns a reference to the listed starter, not a copy, so the starters must outlive the command.
// The match is exact: "Dial" is refused where "dial" is found.
const Starter& starterNamed(const std::optional<std::string>& kind) {
    if (!kind) throw UsageError("say what the gauge starts as: --like dial|fuel|switch|lever|icon|radio");
    for (const Starter* starter : making::starters::allStarters())
        if (starter->kind == *kind) return *starter;
    throw UsageError("--like takes dial, fuel, switch, lever, icon or radio, not '" + *kind + "'");
}

int run(std::span<char*> args) {
    const Arguments a = parseArguments("new", args, "--like -o");
    // Exactly two words are required, "gauge" and the name. This has to come before both are read
    // by index below.
    expectPositional(a, 2, 2, kUsage);
    if (a.positional[0] != "gauge") throw UsageError(std::string("usage: ") + kUsage);
    const std::string& name = a.positional[1];
    checkName(name);
    const Starter& starter = starterNamed(a.value("--like"));
    // Without -o the folder takes the gauge's name, relative to the working directory. Normalising
    // works on the text alone, without looking at the disk: "x/../oil_temp" becomes "oil_temp".
    const fs::path folder = fs::path(a.value("-o").value_or(name)).lexically_normal();
    // An empty -o value stays empty through normalising, so it is caught here rather than turning
    // into the working directory when made absolute.
    if (folder.empty()) throw UsageError("-o needs a folder");

    // The kit's build hands both folders to tools that read them as shell words and CMake code.
    if (const std::string problem = making::kitPathProblem(fs::absolute(folder)); !problem.empty())
        throw UsageError(problem);
    // Links and ".." are resolved as far as the path exists. Unlike canonical, this does not fail
    // when the kit folder is missing, which leaves the test below to say so.
    const fs::path kit = fs::weakly_canonical(making::installRoot() / "kit");
    // At most one of the two warnings is printed, and neither stops the command. They go to
    // stderr, apart from the list of written files on stdout.
    if (const std::string problem = making::kitPathProblem(kit); !problem.empty())
        std::cerr << "panelhost new: " << problem << "; build with -DGAUGE_KIT=<a kit elsewhere>\n";
    else if (!fs::is_directory(kit))
        std::cerr << "panelhost new: no gauge kit at " << kit.string()
                  << "; build with -DGAUGE_KIT=<panelhost bundle>/kit\n";
    const std::vector<making::starters::StarterFile> files = making::starters::starterFiles(starter, name, kit);
    try {
        // A folder already taken is the user's to sort out, so it becomes a usage error with
        // status 2. Other exceptions pass through to main and end with status 1.
        making::starters::writeStarterFolder(folder, files);
    } catch (const making::starters::FolderTaken& taken) {
        throw UsageError(taken.what());
    }

    std::cout << "wrote " << folder.string() << ":";
    for (const making::starters::StarterFile& file : files) std::cout << " " << file.path.string();
    std::cout << "\nbuild it: cd " << folder.string() << " && cmake -S . -B build && cmake --build build\n"
              << "try it:   panelhost render build/gauges/" << name << ".gau --scenario scenario.json\n";
    return 0;
}

// Lines the summaries up by padding each kind to eight columns: "dial" gets four spaces, "switch"
// two. A kind must not be longer than eight characters, since the subtraction is unsigned and
// would wrap to a huge count.
std::string kindsHelp() {
    std::string text;
    for (const Starter* starter : making::starters::allStarters())
        text += "      " + std::string(starter->kind) + std::string(8 - starter->kind.size(), ' ') +
                std::string(starter->summary) + "\n";
    return text;
}

}  // namespace

// The help text is put together during static initialisation, so kindsHelp, and allStarters with
// it, runs before main does and must not depend on anything main sets up.
const Command kNewGauge{
    "new", "start a gauge of your own: a source folder that builds a .gau with the gauge kit",
    std::string("usage: ") + kUsage +
        "\n\n"
        "Writes a folder (DIR, by default ./NAME) from which the mingw-w64 cross compiler builds NAME.gau:\n"
        "  CMakeLists.txt    finds the gauge kit of this bundle (its kit folder; -DGAUGE_KIT=DIR names another)\n"
        "  NAME.cpp          the gauge's tables: elements, scale table, variables by token, click areas, key events\n"
        "  art/NAME/         placeholder bitmaps at their sizes, 24-bit, named for their resource numbers\n"
        "  scenario.json     a scenario that drives the gauge and draws it (see panelhost help scenario)\n"
        "The gauge starts with variables and key events the workbench knows, so it runs at once; point them at\n"
        "your own. DIR must not exist yet, or be an empty folder, and its path hold only letters, digits, spaces\n"
        "and / . _ - + , = % ~ # @ (the kit's tools read it as shell words). Building takes cmake and\n"
        "g++-mingw-w64-i686.\n"
        "\n"
        "  --like KIND       what the gauge starts as, after one of the shipped designs:\n" +
        kindsHelp() +
        "  -o DIR            the folder to write\n"
        "\n"
        "NAME is the gauge's and its file's name: letters, digits and underscores.\n"
        "\n"
        "Example:\n"
        "  panelhost new gauge oil_temp --like dial\n"
        "  cd oil_temp && cmake -S . -B build && cmake --build build\n"
        "  panelhost lint build/gauges/oil_temp.gau\n"
        "  panelhost render build/gauges/oil_temp.gau --set rpm1=2000 -o oil_temp.png\n",
    run};

}  // namespace host::commands
