// "Did you mean ...": the known names nearest to one that was not found, for
// messages about gauge files, libraries, variables, units, key events and
// commands. Case is ignored; a name that differs only in case is nearest.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Up to `most` known names within a small edit distance of `wanted`, nearest
// first (ties in the order given).
std::vector<std::string> nearNames(std::string_view wanted, std::span<const std::string> known, std::size_t most = 3);

// " (did you mean vorn_ASI?)", " (did you mean mp1 or mp2?)", or "" when none is near.
std::string didYouMean(std::string_view wanted, std::span<const std::string> known);

}  // namespace host
