// A gauge description given where a gauge file goes: built first with the
// bundle's kit into a folder of this run's own, which goes when the program ends.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "host/reader/finding.h"

namespace host::making {

inline bool isDescription(std::string_view file) { return file.ends_with(".toml"); }

// The folder this run builds descriptions in, made at the first call.
std::filesystem::path descriptionFolder();

// The plug-in built from the description; throws with the one line that says why it could not be.
std::filesystem::path builtDescription(const std::filesystem::path& description);

// What lint says of a description: its mistake at its line, read from it and its pictures; nothing is built.
std::vector<Finding> lintDescription(const std::string& file);

}  // namespace host::making
