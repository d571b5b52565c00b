/*
 * Turns changed gauge placements into edits of the configuration text, leaving untouched lines
 * byte for byte as they were. placeGauges splits the text into numbered lines, has editSection
 * compare each section's old and new gauges and collect the edits in one LineEdits, and then
 * writes the lines out with those edits applied. Edits are keyed by line numbers of the original
 * text, so nothing shifts while they are collected. The result is parsed again and compared with
 * the wanted placements before it is returned. placedAt prepares a single placement for such an
 * edit.
 */
#include "host/panel/config_edit.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>
#include <vector>

#include "host/reader/text.h"

namespace host {
namespace {

// A line of the text without its ending ("\r\n", "\n", or none at the end of the text).
struct Line {
    // Both are views into the text given to linesOf, which has to outlive them.
    std::string_view text, ending;
};

// Joining each text with its ending gives the input back exactly. "a\r\nb" yields "a" with "\r\n"
// and "b" with no ending; a text that ends in a newline yields one more, empty line, and an empty
// text yields a single empty line.
std::vector<Line> linesOf(std::string_view text) {
    std::vector<Line> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back({text.substr(start), {}});
            return lines;
        }
        // A carriage return belongs to the ending only directly before the newline; the check
        // against start keeps an empty line from looking back into the line before it.
        const std::size_t cut = end > start && text[end - 1] == '\r' ? end - 1 : end;
        lines.push_back({text.substr(start, cut - start), text.substr(cut, end + 1 - cut)});
        start = end + 1;
    }
}

struct Span {
    std::size_t begin = 0, end = 0;
};

// A range of nothing but whitespace comes back empty, with begin equal to end. The cast matters
// because isspace is undefined for negative char values.
Span trimmedSpan(std::string_view text, std::size_t begin, std::size_t end) {
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return {begin, end};
}

// Where a gauge line, as the configuration reader reads it, holds its key's digits and its fields
// (library!gauge, x, y, width, height, parameters).
struct GaugeLine {
    Span key, digits;
    std::vector<Span> fields;
};

// Offsets are into the whole line, so an edit can replace a field and leave the spaces around it
// alone. The line must hold a key starting with the five letters of "gauge" and an '='; neither is
// checked here. In "gauge00=a!b, 1, 2 // c" the digits span "00" and the fields are "a!b", "1" and
// "2".
GaugeLine gaugeLine(std::string_view text) {
    constexpr std::size_t kFields = 6;
    constexpr std::size_t kPrefix = std::string_view("gauge").size();
    const std::size_t code = std::min(text.find("//"), text.size());
    const std::size_t equals = text.find('=');
    GaugeLine line;
    line.key = trimmedSpan(text, 0, equals);
    line.digits = {line.key.begin + kPrefix, line.key.end};
    for (std::size_t start = equals + 1;;) {
        // The sixth field runs to the comment or the end of the line, so commas inside the
        // parameters do not split it.
        const std::size_t comma = line.fields.size() + 1 == kFields ? code : std::min(text.find(',', start), code);
        line.fields.push_back(trimmedSpan(text, start, comma));
        if (comma >= code) return line;
        start = comma + 1;
    }
}

// Pads with zeros but never cuts: 3 at width 2 gives "03", 100 at width 2 gives "100".
std::string numbered(int number, std::size_t width) {
    std::string digits = std::to_string(number);
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

// How a section writes its gauge keys: "gauge" in its case and the digits' width, from its first gauge line.
struct KeyStyle {
    std::string prefix = "gauge";
    std::size_t width = 2;
};

// The line of `was` with the numbers of `now` (and its key's number, where given): each field that changed
// is written over, a size given for the first time follows as the line separates its fields.
std::string rewritten(std::string_view text, const GaugePlacement& was, const GaugePlacement& now,
                      std::optional<int> number) {
    const GaugeLine line = gaugeLine(text);
    std::vector<std::pair<Span, std::string>> edits;
    if (number && *number != was.number)
        edits.push_back({line.digits, numbered(*number, line.digits.end - line.digits.begin)});
    if (now.x != was.x) edits.push_back({line.fields[1], std::to_string(now.x)});
    if (now.y != was.y) edits.push_back({line.fields[2], std::to_string(now.y)});
    // Whatever stands between x and y, such as ", " or ",", is reused before each added size, so
    // the line keeps its own spacing.
    const std::string_view separator =
        text.substr(line.fields[1].end, line.fields[2].begin - line.fields[1].end);
    std::string added;
    const std::optional<int> sizes[][2] = {{was.width, now.width}, {was.height, now.height}};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto [before, after] = sizes[i];
        // Removing a size would mean deleting a field, which these edits do not do, so such a
        // request is refused.
        if (before && !after) throw std::invalid_argument("a gauge line's size cannot be taken away");
        if (before && *after != *before) edits.push_back({line.fields[3 + i], std::to_string(*after)});
        if (!before && after) added += std::string(separator) + std::to_string(*after);
    }
    // An empty span makes this an insertion right after the last field, ahead of any comment:
    // "gauge00=a!b, 1, 2 // c" given a width of 30 becomes "gauge00=a!b, 1, 2, 30 // c".
    if (!added.empty()) edits.push_back({{line.fields.back().end, line.fields.back().end}, added});
    // Edits are applied from the back of the line to the front, since a replacement of another
    // length would shift the offsets of everything after it.
    std::ranges::sort(edits, [](const auto& a, const auto& b) { return a.first.begin > b.first.begin; });
    std::string out(text);
    for (const auto& [span, replacement] : edits) out.replace(span.begin, span.end - span.begin, replacement);
    return out;
}

std::string newLine(const GaugePlacement& g, int number, const KeyStyle& style, const std::string& file) {
    for (const std::string* name : {&g.library, &g.gauge})
        if (!writableName(*name))
            throw ConfigError(file + ": '" + printable(*name) + "' cannot be written on a gauge line");
    std::string line = style.prefix + numbered(number, style.width) + "=" + g.library + "!" + g.gauge + ", " +
                       std::to_string(g.x) + ", " + std::to_string(g.y);
    if (g.width) line += ", " + std::to_string(*g.width);
    if (g.height) line += ", " + std::to_string(*g.height);
    if (!g.parameters.empty()) line += ", " + g.parameters;
    return line;
}

bool samePlace(const GaugePlacement& a, const GaugePlacement& b) {
    return a.library == b.library && a.gauge == b.gauge && a.x == b.x && a.y == b.y && a.width == b.width &&
           a.height == b.height && a.parameters == b.parameters;
}

// Unlike samePlace this also compares lines, so a removed, added or reordered gauge counts as a
// change.
bool sameGauges(const std::vector<GaugePlacement>& a, const std::vector<GaugePlacement>& b) {
    return std::ranges::equal(a, b, [](const GaugePlacement& x, const GaugePlacement& y) {
        return x.line == y.line && samePlace(x, y);
    });
}

bool isSectionHeader(std::string_view text) {
    const Span code = trimmedSpan(text, 0, std::min(text.find("//"), text.size()));
    return code.end > code.begin && text[code.begin] == '[';
}

// What becomes of the text's lines, by line number: written anew or removed (nothing), and lines added after.
struct LineEdits {
    // Keys are line numbers counted from 1. A line missing from this map is copied as it is, while
    // one present with no value is dropped.
    std::map<int, std::optional<std::string>> changed;
    std::map<int, std::vector<std::string>> added;
};

// The line new gauges follow: the section's last gauge line, else its last key, else its header.
int lastLineOf(const std::vector<Line>& lines, const PanelWindow& section) {
    // The greatest line number is looked for, so the gauges need not be listed in file order.
    if (!section.gauges.empty()) return std::ranges::max(section.gauges, {}, &GaugePlacement::line).line;
    int last = section.line;
    for (int n = section.line + 1; n <= int(lines.size()) && !isSectionHeader(lines[n - 1].text); ++n) {
        const Span code =
            trimmedSpan(lines[n - 1].text, 0, std::min(lines[n - 1].text.find("//"), lines[n - 1].text.size()));
        // Blank lines, lines holding only a comment and lines starting with ';' do not move the
        // anchor, so a new gauge lands before them rather than after.
        if (code.end > code.begin && lines[n - 1].text[code.begin] != ';') last = n;
    }
    return last;
}

void editSection(const std::vector<Line>& lines, const PanelWindow& was, const PanelWindow& now,
                 const std::string& file, LineEdits& edits) {
    if (sameGauges(was.gauges, now.gauges)) return;
    // The second condition catches one gauge removed and another added, where the count stays the
    // same.
    const bool renumber = now.gauges.size() != was.gauges.size() ||
                          std::ranges::any_of(now.gauges, [](const GaugePlacement& g) { return g.line == 0; });
    KeyStyle style;
    int number = 0;
    if (!was.gauges.empty()) {
        const GaugePlacement& first = was.gauges.front();
        const std::string_view text = lines[std::size_t(first.line - 1)].text;
        const GaugeLine line = gaugeLine(text);
        // New keys copy the section's first listed gauge, both its spelling of "gauge" and its
        // digit count; a section without gauges uses the defaults and starts at 0.
        style = {std::string(text.substr(line.key.begin, line.digits.begin - line.key.begin)),
                 line.digits.end - line.digits.begin};
        number = std::ranges::min(was.gauges, {}, &GaugePlacement::number).number;
    }
    for (const GaugePlacement& g : was.gauges)
        if (std::ranges::none_of(now.gauges, [&](const GaugePlacement& n) { return n.line == g.line; }))
            edits.changed[g.line] = std::nullopt;
    // The anchor may itself be a removed line; placeGauges still puts the added lines at its
    // position.
    const int anchor = lastLineOf(lines, was);
    for (const GaugePlacement& g : now.gauges) {
        // Numbers are handed out in the order of now.gauges. With 00, 01 and 02 and the middle one
        // removed, 02 becomes 01.
        const std::optional<int> key = renumber ? std::optional(number++) : std::nullopt;
        if (g.line == 0) {
            edits.added[anchor].push_back(newLine(g, *key, style, file));
            continue;
        }
        const auto original = std::ranges::find(was.gauges, g.line, &GaugePlacement::line);
        if (original == was.gauges.end())
            throw std::invalid_argument("line " + std::to_string(g.line) + " places no gauge of [" + was.section + "]");
        const std::string_view text = lines[std::size_t(g.line - 1)].text;
        std::string written = rewritten(text, *original, g, key);
        if (written != text) edits.changed[g.line] = std::move(written);
    }
}

// Sections are matched by position, and gauges within a section in order, so the counts have to
// agree before anything is indexed.
void checkReadsBack(const std::vector<PanelWindow>& sections, const std::vector<PanelWindow>& read,
                    const std::string& file) {
    if (read.size() != sections.size())
        throw ConfigError(file + ": the gauges placed anew would not read back in the sections they were placed in");
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto& want = sections[i].gauges;
        const auto& got = read[i].gauges;
        if (!std::ranges::equal(want, got, samePlace))
            throw ConfigError(file + ": [" + sections[i].section +
                              "]: the gauges placed anew would not read back as placed (a gauge key given twice?)");
    }
}

}  // namespace

// The empty check comes first because front() and back() need a character. Spaces inside a name
// are allowed.
bool writableName(std::string_view name) {
    return !name.empty() && name.front() != ' ' && name.back() != ' ' && name.find("//") == std::string_view::npos &&
           std::ranges::all_of(name, [](char c) { return c >= ' ' && c < 0x7f && c != ',' && c != '!'; });
}

GaugePlacement placedAt(GaugePlacement placement, const GaugeBox& box, std::optional<FaceSize> face) {
    placement.x = box.x;
    placement.y = box.y;
    const FaceSize size{box.width, box.height};
    // The fewest fields that give the wanted size win. First the fields are kept as they are, then
    // a width alone is tried if no height was given, and only then are both written.
    if (placedSize(placement, face) == size) return placement;
    GaugePlacement widthAlone = placement;
    widthAlone.width = box.width;
    widthAlone.height.reset();
    if (!placement.height && placedSize(widthAlone, face) == size) return widthAlone;
    placement.width = box.width;
    placement.height = box.height;
    return placement;
}

std::string placeGauges(std::string_view text, const PanelConfig& read, const PanelConfig& edited) {
    if (edited.windows.size() != read.windows.size() || edited.vcockpits.size() != read.vcockpits.size())
        throw std::invalid_argument("the edited configuration has other sections than the one read");
    const std::vector<Line> lines = linesOf(text);
    LineEdits edits;
    for (std::size_t i = 0; i < read.windows.size(); ++i)
        editSection(lines, read.windows[i], edited.windows[i], read.file, edits);
    for (std::size_t i = 0; i < read.vcockpits.size(); ++i)
        editSection(lines, read.vcockpits[i], edited.vcockpits[i], read.file, edits);

    // One "\r\n" anywhere makes added lines end that way; existing lines keep their own endings.
    const std::string_view ending = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::string out;
    out.reserve(text.size() + 256);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = int(i) + 1;
        const Line& line = lines[i];
        const auto changed = edits.changed.find(number);
        if (changed == edits.changed.end()) out.append(line.text).append(line.ending);
        else if (changed->second) out.append(*changed->second).append(line.ending);
        const auto added = edits.added.find(number);
        if (added == edits.added.end()) continue;
        // After a last line without an ending, each added line starts with one instead.
        for (const std::string& fresh : added->second)
            out += out.empty() || out.ends_with('\n') ? fresh + std::string(ending) : std::string(ending) + fresh;
    }
    // Parsing the finished text catches what the line edits cannot see, such as a key that now
    // occurs twice. Nothing is returned unless both kinds of section match.
    const PanelConfig back = parsePanelConfig(out, read.file);
    checkReadsBack(edited.windows, back.windows, read.file);
    checkReadsBack(edited.vcockpits, back.vcockpits, read.file);
    return out;
}

}  // namespace host
