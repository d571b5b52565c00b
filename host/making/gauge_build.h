// A description built into a plug-in with the gauge kit: the generated source,
// the pictures as bitmap files and a CMake project calling the kit's
// add_gauge(), built with mingw-w64 and linted before the plug-in is handed out.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host::making {

struct BuiltGauge {
    std::filesystem::path file;         // <folder>/<gauge>.gau
    std::string bytes;                  // what it holds
    std::vector<std::string> warnings;  // lint's warnings, one line each
};

// Builds the description in `folder`: sources, art and the CMake build in
// <folder>/<gauge>/, the plug-in at <folder>/<gauge>.gau once it lints without
// an error. Building again in the same folder remakes only what changed. The
// kit is a gauge kit folder (a bundle's kit/). The kit's build runs in the
// sandbox gauge code runs in unless the run's settings say --no-sandbox.
// Throws DescriptionError or std::runtime_error with one line.
BuiltGauge buildGauge(const std::filesystem::path& description, const std::filesystem::path& folder,
                      const std::filesystem::path& kit);

// Takes `folder` for `--keep`: a folder build made before (it holds a marker
// file) or a new or empty one, which it marks; anything else is the user's,
// whose files a build would overwrite or remove. Empty when it is taken, else why not.
std::string claimKeptFolder(const std::filesystem::path& folder);

// The kit of the bundle this panelhost belongs to.
std::filesystem::path bundledKit();

// For the live panel's reload: the plug-in built with the bundle's kit, or the
// one line that says why not.
struct BuildResult {
    std::filesystem::path gauge;  // empty when the build failed
    std::string error;
};
BuildResult buildDescription(const std::filesystem::path& description, const std::filesystem::path& folder);

}  // namespace host::making
