// panelhost new: a source folder for a gauge of one's own, modelled on one of
// the shipped designs and built with the gauge kit of this bundle.
#include <algorithm>
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/commands/gauge_name.h"
#include "host/commands/install_root.h"
#include "host/commands/starters/placeholder_art.h"
#include "host/commands/starters/starter.h"
#include "host/drawing/output_file.h"

namespace host::commands {
namespace {

namespace fs = std::filesystem;
using starters::Starter;

constexpr const char* kUsage = "panelhost new gauge NAME --like dial|fuel|switch|lever|icon|radio [-o DIR]";

const Starter* const kStarters[] = {&starters::kDial,  &starters::kFuel, &starters::kSwitch,
                                    &starters::kLever, &starters::kIcon, &starters::kRadio};

void checkName(const std::string& name) {
    if (const std::string problem = gaugeNameProblem(name); !problem.empty()) throw UsageError(problem);
}

const Starter& starterNamed(const std::optional<std::string>& kind) {
    if (!kind) throw UsageError("say what the gauge starts as: --like dial|fuel|switch|lever|icon|radio");
    for (const Starter* starter : kStarters)
        if (starter->kind == *kind) return *starter;
    throw UsageError("--like takes dial, fuel, switch, lever, icon or radio, not '" + *kind + "'");
}

// A path as a CMake quoted argument holds it.
std::string cmakeQuoted(const std::string& text) {
    std::string quoted;
    for (const char c : text) {
        if (c == '\\' || c == '"' || c == '$') quoted += '\\';
        quoted += c;
    }
    return quoted;
}

constexpr std::string_view kCmakeLists = R"(# @NAME@: a gauge plug-in, built with the gauge kit of panelhost:
#   cmake -S . -B build && cmake --build build      makes build/gauges/@NAME@.gau
# GAUGE_KIT is the kit folder of the panelhost bundle that wrote this folder;
# -DGAUGE_KIT=DIR names another.
cmake_minimum_required(VERSION 3.25)
set(GAUGE_KIT "@KIT@" CACHE PATH "the gauge kit: the kit folder of a panelhost bundle")
if(NOT EXISTS "${GAUGE_KIT}/cmake/gauge.cmake")
    message(FATAL_ERROR "no gauge kit in ${GAUGE_KIT}: name one with -DGAUGE_KIT=<panelhost bundle>/kit")
endif()
set(CMAKE_TOOLCHAIN_FILE "${GAUGE_KIT}/cmake/mingw-i686.cmake")
project(@NAME@ CXX RC)

include("${GAUGE_KIT}/cmake/gauge.cmake")
# The bitmaps are the files of art/@NAME@/, each named for its resource number.
# LIBS would add the kit's gauge_runtime or Windows import libraries.
add_gauge(@NAME@ SOURCES @NAME@.cpp)
)";

struct File {
    fs::path path;  // inside the folder
    std::string bytes;
};

std::vector<File> starterFiles(const Starter& starter, const std::string& name, const fs::path& kit) {
    const starters::Fields fields{{"NAME", name}, {"KIT", cmakeQuoted(kit.string())}};
    std::vector<File> files{{"CMakeLists.txt", starters::fillIn(kCmakeLists, fields)},
                            {name + ".cpp", starter.source()}};
    for (const starters::Bitmap& bitmap : starter.art())
        files.push_back({fs::path("art") / name / (bitmap.id + ".bmp"), starters::encodeBmp(bitmap.picture)});
    files.push_back({"scenario.json", starters::fillIn(starter.scenario, fields)});
    return files;
}

// Nothing of the user's is overwritten: the folder is new or empty. Should a
// file fail, what was written is taken away again.
void writeFolder(const fs::path& folder, const std::vector<File>& files) {
    const fs::file_status status = fs::symlink_status(folder);
    const bool existed = fs::exists(status);
    if (existed && !(fs::is_directory(status) && fs::is_empty(folder)))
        throw UsageError(folder.string() + " is there already and not an empty folder: name another with -o DIR");
    fs::create_directories(folder);
    try {
        for (const File& file : files) {
            fs::create_directories((folder / file.path).parent_path());
            writeFile(folder / file.path, file.bytes);
        }
    } catch (...) {
        std::error_code ignored;
        for (const File& file : files) fs::remove_all(folder / *file.path.begin(), ignored);
        if (!existed) fs::remove(folder, ignored);
        throw;
    }
}

int run(std::span<char*> args) {
    const Arguments a = parseArguments("new", args, "--like -o");
    expectPositional(a, 2, 2, kUsage);
    if (a.positional[0] != "gauge") throw UsageError(std::string("usage: ") + kUsage);
    const std::string& name = a.positional[1];
    checkName(name);
    const Starter& starter = starterNamed(a.value("--like"));
    const fs::path folder = fs::path(a.value("-o").value_or(name)).lexically_normal();
    if (folder.empty()) throw UsageError("-o needs a folder");

    const fs::path kit = fs::weakly_canonical(installRoot() / "kit");
    if (!fs::is_directory(kit))
        std::cerr << "panelhost new: no gauge kit at " << kit.string()
                  << "; build with -DGAUGE_KIT=<panelhost bundle>/kit\n";
    const std::vector<File> files = starterFiles(starter, name, kit);
    writeFolder(folder, files);

    std::cout << "wrote " << folder.string() << ":";
    for (const File& file : files) std::cout << " " << file.path.string();
    std::cout << "\nbuild it: cd " << folder.string() << " && cmake -S . -B build && cmake --build build\n"
              << "try it:   panelhost render build/gauges/" << name << ".gau --scenario scenario.json\n";
    return 0;
}

std::string kindsHelp() {
    std::string text;
    for (const Starter* starter : kStarters)
        text += "      " + std::string(starter->kind) + std::string(8 - starter->kind.size(), ' ') +
                std::string(starter->summary) + "\n";
    return text;
}

}  // namespace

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
        "your own. DIR must not exist yet, or be an empty folder. Building takes cmake and g++-mingw-w64-i686.\n"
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
