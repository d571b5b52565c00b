// Checking a panel configuration and what it names without running anything:
// the checks, each with the name its findings print, and the findings at
// their lines of the file. Libraries are found as the panel finds them
// (library_search.h) and read from their files alone; backgrounds are read
// from the panel folder.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "host/checks/checks.h"
#include "host/reader/finding.h"

namespace host {

// Every check on a configuration, in the order `--help` lists them.
std::span<const Check> configChecks();

// Findings in the order of their lines. Never throws for anything the files hold.
std::vector<Finding> lintConfig(const std::filesystem::path& file,
                                std::span<const std::filesystem::path> gaugesFolders);

}  // namespace host
