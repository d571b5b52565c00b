// panelhost lint: every check on every file named (a directory: each *.gau in
// it), one line per finding and a summary, or all of it as JSON. Read from the
// files alone; nothing of them runs.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "host/checks/checks.h"
#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/reader/text.h"

namespace host::commands {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

constexpr const char* kUsage = "panelhost lint <file.gau>... | <dir> [--json] [--strict]";

constexpr const char* kAbout =
    "Checks gauge files from the files alone, running none of their code: one line per finding,\n"
    "\"<file>: <severity>: <record> at <address> (<field>): <what is wrong> [<check>]\", then a summary;\n"
    "--json gives the same as JSON. A directory means every *.gau in it. Exit status 0 when no check\n"
    "finds an error, 1 when one does (with --strict also for a warning), 2 for bad usage.\n";

constexpr const char* kVersion610MouseLists =
    "A version-610 gauge hands its mouse list to the host only while it runs, so lint sees no mouse\n"
    "list of such a gauge: its mouse areas and their nesting go unchecked.\n";

const char* severityName(Severity severity) { return severity == Severity::Error ? "error" : "warning"; }

// The text wrapped to lines of at most `width` characters, each after `indent`.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out, line;
    for (std::size_t at = 0; at < text.size();) {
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

// The help lists the checks from their table.
std::string helpText() {
    std::string text = std::string("usage: ") + kUsage + "\n\n" + kAbout + "\nchecks:\n";
    for (const Check& c : checks()) {
        std::string head = "  " + std::string(c.name);
        head.resize(19, ' ');
        head += severityName(c.severity);
        head.resize(28, ' ');
        text += head + wrapped(c.what, 28, 80) + "\n";
    }
    return text + "\n" + kVersion610MouseLists +
           "\n"
           "Examples:\n"
           "  panelhost lint dist/gauges\n"
           "  panelhost lint my_gauge.gau --strict --json\n";
}

// The files named, each directory as the *.gau files in it, in order.
std::vector<std::string> filesNamed(const std::vector<std::string>& names) {
    std::vector<std::string> files;
    for (const std::string& name : names) {
        std::error_code error;
        if (!fs::is_directory(name, error)) {
            files.push_back(name);
            continue;
        }
        std::vector<std::string> inside;
        for (const auto& entry : fs::directory_iterator(name, error))
            if (entry.path().extension() == ".gau") inside.push_back(entry.path().string());
        std::ranges::sort(inside);
        if (inside.empty()) inside.push_back(name);  // to be reported
        files.insert(files.end(), inside.begin(), inside.end());
    }
    return files;
}

// A directory among the files is one that holds no .gau files.
std::vector<Finding> findingsIn(const std::string& file) {
    std::error_code error;
    if (fs::is_directory(file, error)) return {{Severity::Error, "read", "", 0, "", "a directory with no .gau files"}};
    return lintFile(file);
}

json findingJson(const Finding& f) {
    json out{{"severity", severityName(f.severity)}, {"check", f.check}};
    if (!f.record.empty()) {
        out["record"] = f.record;
        out["address"] = hexAddress(f.address);
    }
    if (!f.field.empty()) out["field"] = f.field;
    out["message"] = f.message;
    return out;
}

json checksJson() {
    json out = json::array();
    for (const Check& c : checks())
        out.push_back({{"name", c.name}, {"severity", severityName(c.severity)}, {"what", c.what}});
    return out;
}

std::string counted(std::size_t count, const std::string& what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

int run(std::span<char*> args) {
    const Arguments a = parseArguments("lint", args, "--json --strict");
    if (a.positional.empty()) throw UsageError(std::string("usage: ") + kUsage);

    const bool asJson = a.flag("--json");
    const std::vector<std::string> files = filesNamed(a.positional);
    std::size_t errors = 0, warnings = 0;
    json report{{"checks", checksJson()}, {"files", json::array()}};
    for (const std::string& file : files) {
        json found = json::array();
        for (const Finding& finding : findingsIn(file)) {
            ++(finding.severity == Severity::Error ? errors : warnings);
            if (asJson)
                found.push_back(findingJson(finding));
            else
                std::cout << finding.line(file) << "\n";
        }
        if (asJson) report["files"].push_back({{"file", file}, {"findings", std::move(found)}});
    }
    if (asJson) {
        report["errors"] = errors;
        report["warnings"] = warnings;
        std::cout << report.dump(2) << "\n";
    } else {
        std::cout << counted(files.size(), "file") << " checked: " << counted(errors, "error") << ", "
                  << counted(warnings, "warning") << "\n";
    }
    return errors > 0 || (a.flag("--strict") && warnings > 0) ? 1 : 0;
}

}  // namespace

const Command kLint{"lint", "check gauge files without running them: one line per finding, with its check",
                    helpText(), run};

}  // namespace host::commands
