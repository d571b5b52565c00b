// The bench: how fast the workbench runs and draws the whole sample panel,
// against plainly copying the same pixels. A measurement, not a test.
#pragma once

#include <filesystem>
#include <ostream>

namespace host {

void runBench(const std::filesystem::path& distDir, std::ostream& out);

}  // namespace host
