// What each needle of a gauge can show: the ends of its scale table, read from
// the file alone (nothing of the gauge runs). Past either end the host holds the
// needle at that end's point, so these are the values an author can see.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace host {

struct NeedleRange {
    std::uint32_t token;  // the needle's variable
    double low, high;     // raw, as the table holds them
};

// The needles bound to a variable; throws LoadError for a file that does not read cleanly.
std::vector<NeedleRange> needleRanges(const std::filesystem::path& gauge);

}  // namespace host
