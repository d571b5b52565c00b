// panelhost lint: every check on every file named, gauge files and panel
// configurations (a directory: each *.gau and the panel.cfg in it), one line
// per finding and a summary, or all of it as JSON. Read from the files alone;
// nothing of them runs.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "host/checks/checks.h"
#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/making/built_description.h"
#include "host/panel/config_checks.h"
#include "host/panel/library_search.h"
#include "host/reader/text.h"

namespace host::commands {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

constexpr const char* kUsage =
    "panelhost lint <file.gau | panel.cfg | gauge.toml | dir>... [--gauges DIR]... [--json] [--strict]";

constexpr const char* kAbout =
    "Checks gauge files and panel configurations from the files alone, running none of their code:\n"
    "one line per finding, then a summary; --json gives the same as JSON. A gauge's findings read\n"
    "\"<file>: <severity>: <record> at <address> (<field>): <what is wrong> [<check>]\", a configuration's\n"
    "\"<file>:<line>: <severity>: <what is wrong> [<check>]\". A directory means every *.gau and the\n"
    "panel.cfg in it. A configuration's libraries are looked for in its own folder, in gauges/ beside\n"
    "it, then in each --gauges DIR in order. A gauge description (gauge.toml) is read with its pictures\n"
    "as panelhost build reads it, and its first mistake said at its line; nothing is built.\n"
    "Exit status 0 when no check finds an error, 1 when one\n"
    "does (with --strict also for a warning), 2 for bad usage.\n";

constexpr const char* kVersion610MouseLists =
    "A version-610 gauge hands its mouse list to the host only while it runs, so lint sees no mouse\n"
    "list of such a gauge: its mouse areas and their nesting go unchecked.\n";

const char* severityName(Severity severity) { return severity == Severity::Error ? "error" : "warning"; }

// The text wrapped to lines of at most `width` characters, each after `indent`.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    // Fills each line with as many words as fit. With width 7, "one two three" gives "one two" and
    // then "three", because 3 + 1 + 3 is just 7. A word longer than the width is not split but
    // stands on its own line. The width leaves out the indent, and the first line gets no indent,
    // as the caller has already written what precedes it.
    std::string out, line;
    for (std::size_t at = 0; at < text.size();) {
        // After the last word find() gives npos, which min() turns into the end of the text; the
        // step past it then ends the loop.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(word);
        at = end + 1;
    }
    return out + line;
}

// Lays each check out in three columns: the name from 2, the severity from 19, the explanation
// from 28.
std::string checkList(std::span<const Check> table) {
    std::string text;
    for (const Check& c : table) {
        std::string head = "  " + std::string(c.name);
        // resize pads a short name and cuts a long one: "  read" grows from 6 to 19 characters,
        // while a name of more than 17 loses its end. A new check needs a name short enough to
        // leave a gap.
        head.resize(19, ' ');
        head += severityName(c.severity);
        head.resize(28, ' ');
        // The indent of 28 equals the length of the head, so continued lines stand under the
        // first.
        text += head + wrapped(c.what, 28, 80) + "\n";
    }
    return text;
}

// The help lists the checks from their tables.
std::string helpText() {
    // Called while kLint is initialized, before main starts, so checks() and configChecks() must
    // be usable that early.
    return std::string("usage: ") + kUsage + "\n\n" + kAbout + "\nchecks of a gauge file:\n" + checkList(checks()) +
           "\n" + kVersion610MouseLists + "\nchecks of a panel configuration:\n" + checkList(configChecks()) +
           "\n"
           "Examples:\n"
           "  panelhost lint dist/gauges\n"
           "  panelhost lint my_gauge.gau --strict --json\n"
           "  panelhost lint aircraft/panel/\n"
           "  panelhost lint my/panel.cfg --gauges dist/gauges\n";
}

bool isConfig(const std::string& file) { return sameNoCase(fs::path(file).extension().string(), ".cfg"); }

// The files named, each directory as the *.gau files and the panel.cfg in it, in order.
std::vector<std::string> filesNamed(const std::vector<std::string>& names) {
    std::vector<std::string> files;
    for (const std::string& name : names) {
        std::error_code error;
        if (!fs::is_directory(name, error)) {
            // A name that is not a directory is kept even if nothing exists there, so the check
            // itself reports it instead of the name vanishing from the run.
            files.push_back(name);
            continue;
        }
        std::vector<std::string> inside;
        // A folder that cannot be opened gives an iterator already at its end, and so an empty
        // list.
        for (const auto& entry : fs::directory_iterator(name, error))
            if (entry.path().extension() == ".gau") inside.push_back(entry.path().string());
        // Directory order is unspecified; sorting makes the output the same from run to run. The
        // configuration is added afterwards and so follows the gauges: b.gau, panel.cfg, a.gau
        // become a.gau, b.gau, panel.cfg.
        std::ranges::sort(inside);
        if (const auto config = fileNamed(name, "panel.cfg")) inside.push_back(config->string());
        if (inside.empty()) inside.push_back(name);  // to be reported
        files.insert(files.end(), inside.begin(), inside.end());
    }
    return files;
}

// A directory among the files is one that holds no .gau files and no panel.cfg.
std::vector<Finding> findingsIn(const std::string& file, std::span<const fs::path> gaugesFolders) {
    std::error_code error;
    if (fs::is_directory(file, error))
        return {{Severity::Error, "read", "", 0, "", "a directory with no .gau files and no panel.cfg"}};
    // Whatever is neither a description nor a .cfg is checked as a gauge file, whatever its
    // extension.
    if (making::isDescription(file)) return making::lintDescription(file);
    return isConfig(file) ? lintConfig(file, gaugesFolders) : lintFile(file);
}

json findingJson(const Finding& f) {
    json out{{"severity", severityName(f.severity)}, {"check", f.check}};
    // Fields that do not apply are left out, not written as empty or 0. The address goes with the
    // record: without a record there is no address either, and a line of 0 means the finding has
    // no line.
    if (!f.record.empty()) {
        out["record"] = f.record;
        out["address"] = hexAddress(f.address);
    }
    if (!f.field.empty()) out["field"] = f.field;
    if (f.lineNumber > 0) out["line"] = f.lineNumber;
    out["message"] = f.message;
    return out;
}

json checksJson(std::span<const Check> table) {
    // Started as an array so that an empty table is written as [] and not as null.
    json out = json::array();
    for (const Check& c : table)
        out.push_back({{"name", c.name}, {"severity", severityName(c.severity)}, {"what", c.what}});
    return out;
}

std::string counted(std::size_t count, const std::string& what) {
    // Gives "1 file", but "0 files" and "2 files".
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

int run(std::span<char*> args) {
    const Arguments a = parseArguments("lint", args, "--json --strict --gauges");
    if (a.positional.empty()) throw UsageError(std::string("usage: ") + kUsage);
    std::vector<fs::path> gaugesFolders;
    for (const std::string& folder : a.valuesOf("--gauges")) {
        std::error_code error;
        // Folders are checked before any file is read, so a mistyped one stops the command instead
        // of surfacing as libraries not found.
        if (!fs::is_directory(folder, error)) throw std::runtime_error(folder + ": no such folder (--gauges)");
        gaugesFolders.emplace_back(folder);
    }

    const bool asJson = a.flag("--json");
    const std::vector<std::string> files = filesNamed(a.positional);
    std::size_t errors = 0, warnings = 0;
    json report{{"checks", checksJson(checks())},
                {"configChecks", checksJson(configChecks())},
                {"files", json::array()}};
    for (const std::string& file : files) {
        // Made anew for each file, so a file without findings still appears in the report, with an
        // empty list.
        json found = json::array();
        for (const Finding& finding : findingsIn(file, gaugesFolders)) {
            // The condition picks the variable itself, not a copy, so the increment lands in one
            // of the two totals.
            ++(finding.severity == Severity::Error ? errors : warnings);
            // Text lines go out as they are found; JSON is collected, since it has to be printed
            // as one document at the end.
            if (asJson)
                found.push_back(findingJson(finding));
            else
                std::cout << finding.line(file) << "\n";
        }
        if (asJson) report["files"].push_back({{"file", file}, {"findings", std::move(found)}});
    }
    if (asJson) {
        // The JSON type keeps the order of insertion, so the totals come after the list of files.
        report["errors"] = errors;
        report["warnings"] = warnings;
        std::cout << report.dump(2) << "\n";
    } else {
        std::cout << counted(files.size(), "file") << " checked: " << counted(errors, "error") << ", "
                  << counted(warnings, "warning") << "\n";
    }
    // With no errors and 3 warnings the status is 0, or 1 under --strict; a single error gives 1
    // either way.
    return errors > 0 || (a.flag("--strict") && warnings > 0) ? 1 : 0;
}

}  // namespace

const Command kLint{"lint", "check gauge files and panel configurations without running them, one line a finding",
                    helpText(), run};

}  // namespace host::commands
