// Checking a gauge file from the file alone, nothing of it run: the checks,
// each with a name its findings print, and the findings of all of them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/reader/finding.h"
#include "host/reader/pe_file.h"

namespace host {

struct Check {
    std::string_view name;
    Severity severity;  // of every finding it makes
    std::string_view what;
};

// Every check, in the order findings are listed.
std::span<const Check> checks();
const Check& check(std::string_view name);  // throws std::logic_error for a name the table lacks

// What every check finds in a module that has been read. Never throws for
// anything the file holds.
std::vector<Finding> lintModule(const PeFile& file);

// The same for a file, named in messages as given; a file that cannot be read
// as a module gives one finding of the "read" check.
std::vector<Finding> lintFile(const std::string& file);

}  // namespace host
