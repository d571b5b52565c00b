// The folder `panelhost new gauge` writes: a CMakeLists.txt that finds the gauge
// kit, the starter's source, its art and its scenario.
#pragma once

#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/making/starters/starter.h"

namespace host::making::starters {

struct StarterFile {
    std::filesystem::path path;  // inside the folder
    std::string bytes;
};

// The starters `--like` names, in the order the help lists them.
std::span<const Starter* const> allStarters();

std::vector<StarterFile> starterFiles(const Starter& starter, const std::string& name,
                                      const std::filesystem::path& kit);

// The folder is there already and holds something: nothing of the user's is overwritten.
struct FolderTaken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes the files into a new or empty folder; should one fail, what was written is taken away again.
void writeStarterFolder(const std::filesystem::path& folder, const std::vector<StarterFile>& files);

}  // namespace host::making::starters
