/*
 * Turns a starter into a list of files in memory, then puts such a list on disk. starterFiles()
 * runs the starter's functions and fills in the names without writing anything, so a mistake in a
 * text shows before writeStarterFolder() has created a folder.
 */
#include "host/making/starters/starter_folder.h"

#include "host/drawing/output_file.h"
#include "host/making/generated_text.h"
#include "host/making/starters/placeholder_art.h"

namespace host::making::starters {
namespace {

namespace fs = std::filesystem;

// A new starter needs its place here besides its extern declaration in starter.h.
const Starter* const kStarters[] = {&kDial, &kFuel, &kSwitch, &kLever, &kIcon, &kRadio};

constexpr std::string_view kCmakeLists = R"(# @NAME@: a gauge plug-in, built with the gauge kit of panelhost:
#   cmake -S . -B build && cmake --build build      makes build/gauges/@NAME@.gau
# GAUGE_KIT is the kit folder of the panelhost bundle that wrote this folder;
# -DGAUGE_KIT=DIR names another.
cmake_minimum_required(VERSION 3.25)
set(GAUGE_KIT @KIT@ CACHE PATH "the gauge kit: the kit folder of a panelhost bundle")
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

}  // namespace

std::span<const Starter* const> allStarters() { return kStarters; }

std::vector<StarterFile> starterFiles(const Starter& starter, const std::string& name, const fs::path& kit) {
    // The kit's path is quoted here because @KIT@ stands without quotation marks in kCmakeLists.
    const Fields fields{{"NAME", name}, {"KIT", cmakeQuoted(kit.string())}};
    // The source comes with its own fields filled in and gets the gauge's name from the build, so
    // it does not pass through fillIn() again.
    std::vector<StarterFile> files{{"CMakeLists.txt", fillIn(kCmakeLists, fields)}, {name + ".cpp", starter.source()}};
    for (const Bitmap& bitmap : starter.art())
        files.push_back({fs::path("art") / name / (bitmap.id + ".bmp"), encodeBmp(bitmap.picture)});
    files.push_back({"scenario.json", fillIn(starter.scenario, fields)});
    return files;
}

void writeStarterFolder(const fs::path& folder, const std::vector<StarterFile>& files) {
    // symlink_status() does not follow a link, so a link counts as taken even if it leads to an
    // empty folder or nowhere.
    const fs::file_status status = fs::symlink_status(folder);
    const bool existed = fs::exists(status);
    if (existed && !(fs::is_directory(status) && fs::is_empty(folder)))
        throw FolderTaken(folder.string() + " is there already and not an empty folder: name another with -o DIR");
    fs::create_directories(folder);
    try {
        for (const StarterFile& file : files) {
            fs::create_directories((folder / file.path).parent_path());
            writeFile(folder / file.path, file.bytes);
        }
    } catch (...) {
        std::error_code ignored;
        // The folder was empty at the start, so the first part of each path, such as art for a
        // bitmap, can go with all that is below it. The error code keeps a failed removal from
        // replacing the exception rethrown below.
        for (const StarterFile& file : files) fs::remove_all(folder / *file.path.begin(), ignored);
        if (!existed) fs::remove(folder, ignored);
        throw;
    }
}

}  // namespace host::making::starters
