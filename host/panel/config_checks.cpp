/*
 * Checks one panel configuration and returns what it finds, sorted by line. lintConfig reads the
 * file, then passes a single ConfigLint through the check functions, which add to its findings by
 * way of report. Order matters: checkLibraries fills the library cache from which faceOf later
 * takes the face sizes, and checkBackgrounds supplies the images that checkSheets lays out. A file
 * that cannot be read yields one finding and none of the other checks run.
 */
#include "host/panel/config_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

#include "host/panel/backgrounds.h"
#include "host/panel/library_search.h"
#include "host/panel/panel_config.h"
#include "host/panel/sheets.h"
#include "host/reader/load_error.h"
#include "host/reader/text.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using enum Severity;

// The single source of check names and severities. Every name passed to report must stand here,
// and changing a severity here changes it for all findings of that check.
constexpr Check kConfigChecks[] = {
    {"read", Error,
     "the file can be read as a panel configuration: sections closed with ']', gauge lines "
     "<library>!<gauge>, x, y[, width[, height[, parameters]]] in whole numbers, sizes as width, height, colours as "
     "red, green, blue"},
    {"limits", Error,
     "counts of sections and gauges, section and gauge numbers, sizes and places within the limits the workbench "
     "reads (each finding says which)"},
    {"duplicates", Warning, "no key or section is given twice (the simulator reads the first)"},
    {"numbering", Warning, "each section's gauges are numbered from gauge00 without a gap"},
    {"window-titles", Warning,
     "[Window Titles] names every [WindowNN] section, from window00 without a gap (the simulator opens only the "
     "windows it names, up to the first gap), and every title has its section"},
    {"libraries", Error,
     "every library is found, in the panel folder, in gauges/ beside panel.cfg or in a --gauges folder, as "
     "<name>.gau or <name>.dll in any case, and reads as a gauge"},
    {"gauge-names", Error, "every gauge named is the one its library holds"},
    {"window-size", Warning,
     "every window has a size, size_mm or its background bitmap's (a virtual cockpit: size_mm or pixel_size); "
     "otherwise it is as large as the box around its gauges"},
    {"backgrounds", Error,
     "every background bitmap (file=, file_1024=) is in the panel folder and is one the workbench draws: "
     "uncompressed, of 24 bits per pixel or 8 with a palette"},
    {"bounds", Warning, "every gauge lies wholly on its window or texture"},
    {"proportions", Warning, "a gauge given a width and a height keeps its face's proportions, so it is not stretched"},
};

// Pads to at least two digits, as the keys are written: 3 gives gauge03, 12 gives gauge12, and 100
// gives gauge100.
std::string gaugeKey(int number) {
    char key[16];
    std::snprintf(key, sizeof key, "gauge%02d", number);
    return key;
}

std::string sizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// A library as read for the lines naming it: its header, or why there is none.
struct LibraryRead {
    // Empty when the library was not found or did not read; problem then holds the message to
    // report.
    std::optional<LibraryHeader> header;
    std::string problem;
};

// One configuration being checked: as read, the libraries it names, and the findings so far.
struct ConfigLint {
    PanelConfig config;
    // Failures are kept as well as headers, so a missing library is searched for once, however
    // many gauges name it.
    std::map<std::string, LibraryRead> libraries = {};  // by lower-case name
    std::vector<Finding> findings = {};

    // The severity is looked up in the table, so callers cannot give one that disagrees with it.
    // An unknown check name is a programming mistake, not a fault in the configuration, hence the
    // logic_error instead of a finding.
    void report(std::string_view check, int line, std::string message) {
        const auto found = std::ranges::find(kConfigChecks, check, &Check::name);
        if (found == std::end(kConfigChecks))
            throw std::logic_error("no configuration check named " + std::string(check));
        findings.push_back({found->severity, std::string(check), "", 0, "", std::move(message), line});
    }

    // Found and read once, whichever case each line names it in.
    const LibraryRead& library(const LibrarySearch& search, const std::string& name) {
        const std::string key = lowered(name);
        if (const auto known = libraries.find(key); known != libraries.end()) return known->second;
        LibraryRead read;
        if (const auto file = search.find(name)) {
            // Only a LoadError becomes a finding for the library; any other exception leaves the
            // whole check.
            try {
                read.header = readLibraryHeader(*file);
            } catch (const LoadError& error) {
                read.problem = printable(name) + ": does not read as a gauge: " + error.what();
            }
        } else {
            read.problem = search.notFound(name);
        }
        // The reference stays valid while more libraries are added, because std::map does not move
        // its elements.
        return libraries.emplace(key, std::move(read)).first->second;
    }

    // Looks only in the cache and never opens a file, so it gives nothing for a library that
    // checkLibraries has not yet visited, as well as for one without a header.
    std::optional<FaceSize> faceOf(const GaugePlacement& g) const {
        const auto found = libraries.find(lowered(g.library));
        if (found == libraries.end() || !found->second.header) return std::nullopt;
        return found->second.header->face;
    }
};

void checkDuplicates(ConfigLint& lint) {
    for (const Duplicate& d : lint.config.duplicates)
        lint.report("duplicates", d.line,
                    printable(d.name) + " given again (first at line " + std::to_string(d.firstLine) +
                        "): the simulator reads the first");
}

// Gauge lines may come in any order, so the check walks them by number. Pointers are sorted
// instead of the gauges, which leaves the configuration in its file order for the later checks.
// Numbering starts afresh in each section.
void checkNumbering(ConfigLint& lint) {
    for (const auto* sections : {&lint.config.windows, &lint.config.vcockpits})
        for (const PanelWindow& window : *sections) {
            std::vector<const GaugePlacement*> gauges;
            for (const GaugePlacement& g : window.gauges) gauges.push_back(&g);
            std::ranges::sort(gauges, {}, &GaugePlacement::number);
            int expected = 0;
            for (const GaugePlacement* g : gauges) {
                // With gauges 0, 1 and 4, expected is 2 when 4 comes up, so the finding at that
                // gauge's line names gauge02 to gauge03. With 0, 1 and 3 it names gauge02 alone.
                if (g->number > expected) {
                    const std::string missing = g->number == expected + 1
                                                    ? gaugeKey(expected)
                                                    : gaugeKey(expected) + " to " + gaugeKey(g->number - 1);
                    lint.report("numbering", g->line,
                                gaugeKey(g->number) + " follows a gap in [" + window.section + "]: no " + missing);
                }
                // A repeated number is no gap: after gauge01 expected is 2, and a second gauge01
                // leaves it at 2.
                expected = std::max(expected, g->number + 1);
            }
        }
}

// Compares titles and sections both ways: a section without a title, then a title without a
// section, and last the run of title numbers.
void checkTitles(ConfigLint& lint) {
    const PanelConfig& config = lint.config;
    for (const PanelWindow& window : config.windows)
        if (window.title.empty())
            lint.report("window-titles", window.line,
                        "[" + window.section + "] is not named in [Window Titles]: the simulator does not open it");
    std::vector<const WindowTitle*> titles;
    for (const WindowTitle& title : config.titles) {
        titles.push_back(&title);
        // Only the section name is lowered here, so the match relies on title.key being in lower
        // case already.
        const auto section =
            std::ranges::find_if(config.windows, [&](const PanelWindow& w) { return lowered(w.section) == title.key; });
        if (section == config.windows.end())
            lint.report("window-titles", title.line,
                        title.key + "=" + printable(title.title) + " names no [" + title.key + "] section");
    }
    std::ranges::sort(titles, {}, &WindowTitle::number);
    // Once sorted, an unbroken run has number i at position i. With window00, window01 and
    // window03, position 2 holds 3, so window03 is reported. The loop stops there because every
    // title after a gap would be out of step too.
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (titles[i]->number != int(i)) {
            lint.report("window-titles", titles[i]->line,
                        titles[i]->key +
                            " follows a gap: the simulator opens windows from window00 up to the first "
                            "missing number");
            break;
        }
}

// Besides reporting, this loads each named library into the cache, so it must run before any check
// that needs a face size.
void checkLibraries(ConfigLint& lint, const LibrarySearch& search) {
    for (const auto* sections : {&lint.config.windows, &lint.config.vcockpits})
        for (const PanelWindow& window : *sections)
            for (const GaugePlacement& g : window.gauges) {
                const LibraryRead& read = lint.library(search, g.library);
                // The stored problem is reported for each gauge line that names the library, so
                // every affected line gets its own finding. Without a header there is no gauge
                // name to compare, so that test comes second.
                if (!read.header)
                    lint.report("libraries", g.line, read.problem);
                else if (lowerCase(read.header->gauge) != lowerCase(g.gauge))
                    lint.report("gauge-names", g.line,
                                printable(g.library) + " holds gauge " + printable(read.header->gauge) + ", not " +
                                    printable(g.gauge));
            }
}

// Returns the images by section name for the sheets to use. A window whose bitmap fails gets a
// finding but no entry, and the remaining windows are still read. Virtual cockpits are not
// visited.
std::map<std::string, Image> checkBackgrounds(ConfigLint& lint) {
    std::map<std::string, Image> out;
    for (const PanelWindow& window : lint.config.windows) {
        if (window.background.empty()) continue;
        try {
            out.emplace(window.section, readBackground(lint.config, window));
        } catch (const ConfigError& error) {
            lint.report("backgrounds", error.line, error.problem);
        }
    }
    return out;
}

void checkSheetSize(ConfigLint& lint, const Sheet& sheet, const PanelWindow& section, bool vcockpit) {
    // Reports the size the sheet ended up with, so the reader can see what the gauges alone
    // produced.
    if (sheet.sizedByGauges)
        lint.report("window-size", section.line,
                    "[" + section.section + "] has no size_mm (width and height) or " +
                        (vcockpit ? "pixel_size" : "background bitmap") + ": its size comes from its gauges, " +
                        sizeText(sheet.background.width, sheet.background.height));
}

void checkPlacements(ConfigLint& lint, const Sheet& sheet) {
    const int width = sheet.background.width, height = sheet.background.height;
    for (const SheetGauge& g : sheet.gauges) {
        const GaugePlacement& p = g.placement;
        const std::optional<FaceSize> face = lint.faceOf(p);
        // Bounds need a size, from the face or from both written numbers. A gauge with width and
        // height given is therefore still checked when its library could not be read.
        if (!face && !(p.width && p.height)) continue;  // its size is not known
        const std::string where = printable(p.library) + " at (" + std::to_string(g.x) + ", " + std::to_string(g.y) +
                                  "), " + sizeText(g.width, g.height) + ",";
        const std::string on = "[" + sheet.section + "] (" + sizeText(width, height) + ")";
        // The right and bottom edges are exclusive. On a sheet 640 wide, a gauge at x 640 is
        // wholly outside, as is one 100 wide at x -100, while one 100 wide at x 600 only reaches
        // outside. The wholly outside case is tested first because such a gauge would meet the
        // second condition too.
        if (g.x >= width || g.y >= height || g.x + g.width <= 0 || g.y + g.height <= 0)
            lint.report("bounds", p.line, where + " lies wholly outside " + on);
        else if (g.x < 0 || g.y < 0 || g.x + g.width > width || g.y + g.height > height)
            lint.report("bounds", p.line, where + " reaches outside " + on);
        // Stretching can be judged only against a known face, and only where the line fixes both
        // dimensions.
        if (!face || !p.width || !p.height) continue;
        // The height that suits the written width: a 200 x 100 face placed 150 wide gives 75. At
        // least one pixel is kept, so a 400 x 100 face placed 1 wide gives 1 and not 0.
        const int kept = std::max(1, int(std::lround(double(*p.width) * face->height / face->width)));
        // One pixel either way is allowed for rounding, so 74 to 76 pass where 75 is kept.
        if (std::abs(*p.height - kept) > 1)
            lint.report("proportions", p.line,
                        printable(p.library) + " placed " + sizeText(*p.width, *p.height) +
                            " is stretched: its face is " + sizeText(face->width, face->height) + ", so " +
                            sizeText(*p.width, kept) + " keeps its proportions");
    }
}

void checkSheets(ConfigLint& lint, const std::map<std::string, Image>& backgrounds) {
    std::vector<Sheet> sheets;
    try {
        const FaceOf faceOf = [&](const GaugePlacement& g) { return lint.faceOf(g); };
        sheets = panelSheets(lint.config, faceOf, backgrounds);
    } catch (const ConfigError& error) {
        // Without sheets there is nothing to measure, so a layout that fails gives this one
        // finding and no size, bounds or proportions findings.
        lint.report("limits", error.line, error.problem);
        return;
    }
    // The sheets are the windows', then the virtual cockpits'.
    const std::size_t windows = lint.config.windows.size();
    // Sheets are matched to sections by position alone. With two windows and one virtual cockpit,
    // sheets 0 and 1 belong to the windows and sheet 2 to vcockpits[0].
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const bool vcockpit = i >= windows;
        checkSheetSize(lint, sheets[i], vcockpit ? lint.config.vcockpits[i - windows] : lint.config.windows[i],
                       vcockpit);
        checkPlacements(lint, sheets[i]);
    }
}

// A file that does not read: one finding, at its line where it has one.
std::vector<Finding> unread(const fs::path& file, const ConfigError& error) {
    // An empty configuration, made only so that report can build the finding with its severity.
    ConfigLint lint{{}};
    // The finding carries the line separately, so an error with a line gives just its problem; one
    // without gives its full text.
    std::string message = error.line > 0 ? error.problem : error.what();
    // Drops the leading file name, with 2 for the colon and space: for "panel.cfg" that is 9 + 2 =
    // 11 characters.
    if (error.line == 0 && message.starts_with(file.string() + ": ")) message.erase(0, file.string().size() + 2);
    lint.report(error.beyondLimit ? "limits" : "read", error.line, std::move(message));
    // A member of a local is not moved implicitly on return; without std::move the vector would be
    // copied.
    return std::move(lint.findings);
}

}  // namespace

// The table has static storage, so the span stays valid for as long as the program runs.
std::span<const Check> configChecks() { return kConfigChecks; }

std::vector<Finding> lintConfig(const fs::path& file, std::span<const fs::path> gaugesFolders) {
    ConfigLint lint{{}};
    try {
        lint.config = readPanelConfig(file);
    } catch (const ConfigError& error) {
        return unread(file, error);
    }
    checkDuplicates(lint);
    checkNumbering(lint);
    checkTitles(lint);
    checkLibraries(lint, LibrarySearch(file, gaugesFolders));
    // The argument is evaluated before the call, so the images are ready, and the background
    // findings recorded, before any sheet is laid out.
    checkSheets(lint, checkBackgrounds(lint));
    // The sort is stable, so findings on the same line keep the order in which the checks ran.
    std::ranges::stable_sort(lint.findings, {}, &Finding::lineNumber);
    return std::move(lint.findings);
}

}  // namespace host
