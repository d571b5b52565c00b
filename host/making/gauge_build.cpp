#include "host/making/gauge_build.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "host/checks/checks.h"
#include "host/making/art.h"
#include "host/making/description/description.h"
#include "host/making/gauge_source.h"
#include "host/making/generated_text.h"
#include "host/making/install_root.h"
#include "host/drawing/output_file.h"
#include "host/reader/text.h"
#include "host/reader/user_file.h"
#include "host/runner/runner_pool.h"
#include "host/runner/sandbox.h"

extern char** environ;

namespace host::making {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarker = ".panelhost-build";  // in a folder --keep made

// The kit comes as -DGAUGE_KIT on the command line, so no path is written
// into CMake code; the gauge's name is letters, digits and underscores.
std::string cmakeLists(const Description& description) {
    std::string libraries;
    for (const std::string& library : gaugeLibraries(description)) libraries += " " + library;
    const std::string& name = description.gauge;
    return "# " + name + ": made by panelhost build from " + commentText(describedIn(description)) +
           ", with the gauge kit\n# named by -DGAUGE_KIT.\ncmake_minimum_required(VERSION 3.25)\n"
           "set(CMAKE_TOOLCHAIN_FILE \"${GAUGE_KIT}/cmake/mingw-i686.cmake\")\nproject(" + name +
           " CXX RC)\n\ninclude(\"${GAUGE_KIT}/cmake/gauge.cmake\")\nadd_gauge(" + name + " SOURCES " + name +
           ".cpp" + (libraries.empty() ? "" : " LIBS" + libraries) + ")\n";
}

// The build's own files: what it generated, its log and the plug-in it made.
std::string fileText(const fs::path& file) {
    constexpr std::uint64_t kMostBytes = 64 << 20;
    return readUserFile(file, "file of the build", kMostBytes);
}

// Unchanged files keep their times, so the build remakes only what changed.
void writeChanged(const fs::path& file, const std::string& bytes) {
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(file, error)) && fileText(file) == bytes) return;
    fs::create_directories(file.parent_path());
    writeFile(file, bytes);
}

// The bitmaps, named for their numbers as add_gauge() reads them; no other
// bitmap is left in the folder.
void writeArt(const Description& description, const fs::path& folder) {
    std::vector<fs::path> written;
    for (const Bitmap& bitmap : readArt(description)) {
        written.push_back(folder / (hex(bitmap.id) + ".bmp"));
        writeChanged(written.back(), bitmapFile(bitmap.picture, bitmap.depth));
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (std::ranges::find(written, entry.path()) == written.end()) fs::remove_all(entry.path());
}

// The first line of the log that says what went wrong, else its last line.
std::string failureLine(const fs::path& log) {
    std::istringstream text(fileText(log));
    std::string line, last;
    while (std::getline(text, line)) {
        if (line.find("error") != std::string::npos || line.find("Error") != std::string::npos)
            return printable(line, 300);
        if (!line.empty()) last = line;
    }
    return printable(last, 300);
}

// Runs a program from the PATH with its output appended to the log: in the
// sandbox gauge code runs in, unless the run says --no-sandbox, reading the
// gauge's source and the kit and writing only into the build folder.
void run(std::vector<std::string> words, const fs::path& source, const fs::path& kit, const fs::path& log) {
    if (searchPath(words.front()).find('/') == std::string::npos)
        throw std::runtime_error("cannot run " + words[0] + ": building a gauge takes cmake and g++-mingw-w64-i686");
    if (runnerSettings().sandbox) {
        if (const auto missing = sandboxMissing())
            throw std::runtime_error("cannot sandbox the gauge kit's build here: " + *missing +
                                     "; install bubblewrap, or build descriptions you trust with --no-sandbox");
        words = toolCommand(words, {source, kit}, {log.parent_path()});
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Sandboxed, the build has a session of its own (bubblewrap ends it with the workbench), so nothing it leaves
    // to end after it is in the command's process group; unsandboxed, it stays in the group Ctrl-C stops.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (runnerSettings().sandbox) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot run " + words[0] + ": building a gauge takes cmake and g++-mingw-w64-i686");
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the gauge kit's build failed: " + failureLine(log) + " (" + log.string() + ")");
}

}  // namespace

BuiltGauge buildGauge(const fs::path& descriptionFile, const fs::path& folder, const fs::path& kit) {
    const Description description = readDescription(descriptionFile);
    const std::string& name = description.gauge;
    const fs::path source = fs::absolute(folder / name), build = source / "build";
    for (const fs::path& path : {source, fs::absolute(kit)})
        if (const std::string problem = kitPathProblem(path); !problem.empty()) throw std::runtime_error(problem);
    writeChanged(source / "CMakeLists.txt", cmakeLists(description));
    writeChanged(source / (name + ".cpp"), gaugeSource(description));
    fs::create_directories(source / "art" / name);
    writeArt(description, source / "art" / name);

    fs::create_directories(build);
    const fs::path log = build / "panelhost-build.log";
    writeFile(log, "");
    if (!fs::exists(build / "CMakeCache.txt"))
        run({"cmake", "-S", source.string(), "-B", build.string(), "-DGAUGE_KIT=" + fs::absolute(kit).string()},
            source, kit, log);
    run({"cmake", "--build", build.string(), "--parallel"}, source, kit, log);

    const fs::path built = build / "gauges" / (name + ".gau");
    BuiltGauge result{folder / (name + ".gau"), {}, {}};
    for (const Finding& finding : lintFile(built.string())) {
        if (finding.severity == Severity::Error) throw std::runtime_error(finding.line(built.string()));
        result.warnings.push_back(finding.line(result.file.string()));
    }
    result.bytes = fileText(built);
    writeFile(result.file, result.bytes);
    return result;
}

fs::path bundledKit() { return installRoot() / "kit"; }

std::string claimKeptFolder(const fs::path& folder) {
    if (std::string problem = kitPathProblem(fs::absolute(folder)); !problem.empty()) return problem;
    std::error_code error;
    const fs::path marker = folder / kMarker;
    if (fs::is_regular_file(fs::symlink_status(marker, error))) return {};
    if (fs::create_directories(folder, error) || (fs::is_directory(folder, error) && fs::is_empty(folder, error))) {
        writeFile(marker, "A folder panelhost build --keep made: each gauge built here, its generated source, "
                          "bitmaps and build,\nremade by every build of it kept here.\n");
        return {};
    }
    return printable(folder.string(), 200) + " is not a folder panelhost build made: --keep takes a new or empty " +
           "folder, or one an earlier build kept (holding " + std::string(kMarker) + ")";
}

BuildResult buildDescription(const fs::path& description, const fs::path& folder) {
    try {
        return {buildGauge(description, folder, bundledKit()).file, {}};
    } catch (const std::exception& error) {
        return {{}, error.what()};
    }
}

}  // namespace host::making
