/*
 * Holds the table of checks and runs them over one gauge module, giving a sorted list of findings.
 * Building a Lint reads the records and takes over the reader's findings; the check functions then
 * work on that same Lint, and report looks up the severity by the check's name. The table's order
 * is also the order of the result. A file that fails to load yields a single finding instead of a
 * LoadError.
 */
#include "host/checks/checks.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "host/checks/lint.h"

namespace host {
namespace {

using enum Severity;

// The checks the reader makes while it walks the records ("exports", "header",
// "pointers", "lists", "elements", "scales") are errors, as it reports them.
constexpr Check kChecks[] = {
    {"read", Error,
     "the file is a 32-bit Windows module whose headers, sections, relocations, imports, exports and resources "
     "can be read"},
    {"exports", Error, "Linkage and ImportTable are exported, and lie in writable data, not code"},
    {"header", Error,
     "the Linkage id is 0x13 and its version matches the header's (0x800 for 800, 0 for 610); the header version "
     "is 800 or 610, with its nominal size (100 or 371); ImportTable holds the service table id 15, then its end"},
    {"sections", Error, "no section is both writable and executable; the entry point lies in code"},
    {"imports", Warning,
     "every import is one the host provides (anything else keeps the gauge from loading here, though the "
     "simulator may have it)"},
    {"pointers", Error,
     "every pointer in every record points inside the image, into the right kind of section (routines, callbacks "
     "and handlers into code; records the host writes into, into writable data; element lists and text into "
     "data), or is null where null is allowed"},
    {"relocations", Error,
     "every pointer that is set is covered by a base relocation, and no null one is, so the records still hold "
     "when the module is loaded away from its preferred base"},
    {"lists", Error,
     "the element tree, children lists, failure lists, mouse lists and scale tables end within the image; no "
     "element is reached twice (a loop or a shared child); mouse parents open and close in order"},
    {"elements", Error, "every element is of a kind its header version has"},
    {"scales", Error, "every needle has a scale table, its points in increasing value"},
    {"placement", Warning,
     "every element's position, and each needle's turning point, lies on the gauge's face (the root's bitmap)"},
    {"mouse-areas", Warning, "every clickable area of the header's mouse list is a box on the gauge's face"},
    {"bitmaps", Error,
     "every bitmap an element shows is a bitmap resource: each frame an icon can show (bitmapId + k, or + 3k in "
     "version 610) and the window of a moving image (bitmapId + 1, or + 3 in version 610)"},
    {"bitmap-formats", Error,
     "every such bitmap is one the host can draw: uncompressed, of 8 bits per pixel with a palette or 24"},
    {"bitmap-language", Warning,
     "a version-610 gauge's bitmaps are in language 1033 (English, United States), where its host looks for them"},
};

// Position in kChecks as the sort key: "relocations" is 6 and "scales" 9, so relocations come
// first. A name not in the table gives the table's length and sorts last.
std::size_t order(const Finding& finding) {
    const auto found = std::ranges::find(kChecks, finding.check, &Check::name);
    return std::size_t(found - std::begin(kChecks));
}

}  // namespace

std::span<const Check> checks() { return kChecks; }

// Throws on an unknown name, which is a mistake in the calling code and not in the gauge. The
// reference is into the static table, so it stays valid.
const Check& check(std::string_view name) {
    const auto found = std::ranges::find(kChecks, name, &Check::name);
    if (found == std::end(kChecks)) throw std::logic_error("no check named " + std::string(name));
    return *found;
}

// Members initialise in the order the class declares them, so module has to come before records,
// which is read from it.
Lint::Lint(const PeFile& file) : file(file), module(file), records(readGaugeRecords(module)) {
    // From here on findings is the one list to read; records.findings has been moved from.
    findings = std::move(records.findings);
}

void Lint::report(std::string_view name, std::string record, std::uint32_t address, std::string field,
                  std::string message) {
    const Check& c = check(name);
    findings.push_back(
        {c.severity, std::string(c.name), std::move(record), address, std::move(field), std::move(message)});
}

// Matches on address and field alone, whichever check made the finding.
bool Lint::reported(std::uint32_t address, std::string_view field) const {
    return std::ranges::any_of(findings, [&](const Finding& f) { return f.address == address && f.field == field; });
}

std::vector<Finding> lintModule(const PeFile& file) {
    Lint lint(file);
    checkModule(lint);
    checkPointers(lint);
    checkGeometry(lint);
    checkBitmaps(lint);
    // Stable, so findings of the same check keep the order they were found in.
    std::ranges::stable_sort(lint.findings, {}, order);
    // A member is not moved implicitly on return; without std::move the list would be copied.
    return std::move(lint.findings);
}

std::vector<Finding> lintFile(const std::string& file) {
    try {
        return lintModule(PeFile::read(file));
    } catch (const LoadError& error) {
        // The reader names the file first; the finding's line names it once.
        std::string message = error.what();
        // The 2 covers the colon and space: for "a.gau", "a.gau: bad header" loses 7 characters
        // and leaves "bad header".
        if (message.starts_with(file + ": ")) message.erase(0, file.size() + 2);
        return {{Severity::Error, "read", "", 0, "", std::move(message)}};
    }
}

}  // namespace host
