/*
 * Turns the text of a panel configuration into a PanelConfig, or throws a ConfigError that names
 * the file and, where one is at fault, the line. Lines are taken in order: a section header sets
 * the kind that decides how the keys after it are read, and keys go to the section opened last.
 * Unknown sections and keys are passed over, and repeated ones are noted as duplicates while the
 * first stands. Running totals of gauges and pixels are kept across sections, so limits hold for
 * the whole panel. Titles are matched to windows after the last line.
 */
#include "host/panel/panel_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "host/panel/text_file.h"
#include "host/reader/text.h"

namespace host {
namespace {

// The casts matter: isspace() is undefined for a negative char, which a letter beyond ASCII can
// be. The result is a view into the same text. This also takes off the '\r' of a Windows line end.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The fields between separators, trimmed; past `most` fields the last holds the rest as written.
std::vector<std::string_view> split(std::string_view text, char separator,
                                    std::size_t most = std::numeric_limits<std::size_t>::max()) {
    // With `most` 3, "a,b,c,d" gives "a", "b" and "c,d". An empty text gives one empty field, so
    // callers can use the first without asking.
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = parts.size() + 1 == most ? std::string_view::npos : text.find(separator, start);
        parts.push_back(trimmed(text.substr(start, end - start)));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// A whole number as written; one too long for 64 bits is taken as beyond every limit.
std::optional<std::int64_t> whole(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Everything must be used up, so "5px", "+5" and an empty text are refused, while "-3" is
    // taken.
    if (text.empty() || end != text.data() + text.size()) return std::nullopt;
    // from_chars moves `end` past all the digits even when the value does not fit, so the text is
    // known to be a number here. Callers then report it as over a limit, not as malformed.
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                   : std::numeric_limits<std::int64_t>::max();
    if (error != std::errc()) return std::nullopt;
    return value;
}

// "window07" with prefix "window": 7. Not a name of that family: nullopt.
std::optional<std::string_view> numberAfter(std::string_view name, std::string_view prefix) {
    // The prefix is matched by case, so names are lowered before they come here. The digits come
    // back as text, "07" for window07, so that messages can show them as written. "window" alone
    // and "window titles" are not of the family.
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return digits;
}

// A library is a plug-in file in the panel's folders: a plain name, so a
// configuration cannot make the workbench open any other path.
bool plainName(std::string_view name) {
    // A colon is refused along with the slashes, because on Windows "C:name" leads to another
    // folder as well.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos;
}

// Tells what the keys after a header mean; under Skipped they are ignored.
enum class SectionKind { Skipped, Titles, Window, Vcockpit };

// Reads one text, once: parse() moves the finished configuration out, so a second call would start
// from what is left.
class Parser {
public:
    explicit Parser(std::string shownName) { config_.file = std::move(shownName); }

    PanelConfig parse(std::string_view text) {
        for (std::size_t start = 0;;) {
            const std::size_t end = text.find('\n', start);
            // Counted before the line is read, so the first line is 1 in messages.
            ++line_;
            parseLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            // Tested after parsing, so a last line without a line end is read too.
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        // Done last because the titles section may stand after the windows it names. Section
        // "Window00" finds the title with key "window00"; a window without one keeps its title as
        // it was.
        for (PanelWindow& window : config_.windows) {
            const auto named = std::ranges::find(config_.titles, lowered(window.section), &WindowTitle::key);
            if (named != config_.titles.end()) window.title = named->title;
        }
        auto placesGauges = [](const PanelWindow& w) { return !w.gauges.empty(); };
        if (std::ranges::none_of(config_.windows, placesGauges) &&
            std::ranges::none_of(config_.vcockpits, placesGauges))
            throw ConfigError(config_.file +
                              ": places no gauge (no gaugeNN= line in a [WindowNN] or [VcockpitNN] section)");
        return std::move(config_);
    }

private:
    // What each key of a window or virtual cockpit section sets.
    struct KeyReader {
        // Readers are const members so that one pointer type fits them all; the totals they add to
        // are therefore mutable.
        std::string_view key;
        bool inWindow, inVcockpit;
        void (Parser::*read)(PanelWindow&, std::string_view) const;
    };
    static const KeyReader kKeys[];

    // Both throw at the current line; beyond() is for values over a limit and sets its errors
    // apart with the last argument. Since neither returns, callers can go on as if the check had
    // passed.
    [[noreturn]] void fail(const std::string& what) const { throw ConfigError(config_.file, line_, what); }
    [[noreturn]] void beyond(const std::string& what) const { throw ConfigError(config_.file, line_, what, true); }

    void parseLine(std::string_view line) {
        // Cuts a comment off at the first "//", even within a value. Without one, find() gives
        // npos and the whole line stays.
        line = trimmed(line.substr(0, line.find("//")));
        if (line.empty() || line.front() == ';') return;
        if (line.front() == '[') {
            // A lone "[" fails here too, so size() - 2 below cannot wrap round.
            if (line.back() != ']') fail("section header without ']'");
            startSection(std::string(trimmed(line.substr(1, line.size() - 2))));
            return;
        }
        const std::size_t equals = line.find('=');
        // A line without '=' and any key of a skipped section are ignored without an error.
        if (equals == std::string_view::npos || kind_ == SectionKind::Skipped) return;
        const std::string key = lowered(trimmed(line.substr(0, equals)));
        // Split at the first '=', so the value may hold more of them.
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (kind_ == SectionKind::Titles)
            readTitle(key, value);
        else
            readKey(key, value);
    }

    // Sets kind_ for the lines that follow and, for a window or virtual cockpit, opens its entry.
    void startSection(const std::string& name) {
        const std::string key = lowered(name);
        std::optional<std::string_view> digits;
        if (key == "window titles")
            kind_ = SectionKind::Titles;
        else if ((digits = numberAfter(key, "window")))
            kind_ = SectionKind::Window;
        else if ((digits = numberAfter(key, "vcockpit")))
            kind_ = SectionKind::Vcockpit;
        else
            kind_ = SectionKind::Skipped;
        if (kind_ == SectionKind::Skipped) return;
        // A repeated section is noted and then skipped whole, so its keys do not mix with those of
        // the first. Names are compared as text: [Window0] and [Window00] are two sections.
        if (!firstOf(sectionLines_, key, "[" + name + "]")) {
            kind_ = SectionKind::Skipped;
            return;
        }
        if (kind_ == SectionKind::Titles) return;
        std::vector<PanelWindow>& sections = kind_ == SectionKind::Window ? config_.windows : config_.vcockpits;
        // Checked before adding, so exactly kMaxWindows are allowed; windows and virtual cockpits
        // are counted apart.
        if (sections.size() == kMaxWindows)
            beyond("[" + printable(name) + "]: more than " + std::to_string(kMaxWindows) + " such sections");
        PanelWindow window{
            .section = name, .line = line_, .number = sectionNumber(*digits, "[" + printable(name) + "]")};
        // readKey() takes the last entry of the list, so the section being read must be the one
        // added last.
        sections.push_back(std::move(window));
    }

    // True for the first key of this name; a later one is noted as a duplicate.
    bool firstOf(std::map<std::string, int>& seen, const std::string& key, const std::string& shown) {
        const auto [at, first] = seen.emplace(key, line_);
        if (!first) config_.duplicates.push_back({shown, line_, at->second});
        return first;
    }

    int sectionNumber(std::string_view digits, const std::string& shown) const {
        // Needs no check: numberAfter() lets through digits only, at least one. A number too long
        // for 64 bits comes back as the largest value and fails the limit below.
        const std::int64_t number = *whole(digits);
        if (number > kMaxSectionNumber)
            beyond(shown + ": number " + printable(digits) + " is beyond " + std::to_string(kMaxSectionNumber));
        return int(number);
    }

    void readTitle(const std::string& key, std::string_view value) {
        const auto digits = numberAfter(key, "window");
        // Keys other than windowNN are ignored, and a second title for the same window is noted
        // but not taken.
        if (!digits || !firstOf(titleLines_, key, key)) return;
        config_.titles.push_back({key, sectionNumber(*digits, key), std::string(value), line_});
    }

    void readKey(const std::string& key, std::string_view value);

    std::int64_t number(std::string_view written, const std::string& shown, const char* what) const {
        const auto value = whole(written);
        if (!value) fail(shown + ": " + what + " '" + printable(written) + "' is not a whole number");
        return *value;
    }

    // A size in pixels: above 0 and within the limit a side.
    int side(std::string_view written, const std::string& shown, const char* what) const {
        // Zero or less is a plain error, too large a value is over a limit; the order lets a huge
        // negative number fail as the first.
        const std::int64_t value = number(written, shown, what);
        if (value <= 0) fail(shown + ": " + what + " must be above 0");
        if (value > kMaxSide)
            beyond(shown + ": " + what + " " + printable(written) + " is beyond the limit of " +
                   std::to_string(kMaxSide) + " pixels");
        return int(value);
    }

    // A place in pixels from the corner, either way.
    int coordinate(std::string_view written, const std::string& shown, const char* what) const {
        const std::int64_t value = number(written, shown, what);
        if (value < -kMaxCoordinate || value > kMaxCoordinate)
            beyond(shown + ": " + what + " " + printable(written) + " is beyond the limit of " +
                   std::to_string(kMaxCoordinate) + " pixels either way");
        return int(value);
    }

    std::pair<int, int> sheetSize(std::string_view key, std::string_view value) const {
        const std::string shown = std::string(key) + "=" + printable(value);
        const std::vector<std::string_view> fields = split(value, ',');
        if (fields.size() != 2) fail(shown + ": want width, height");
        const int width = side(fields[0], shown, "width"), height = side(fields[1], shown, "height");
        // Multiplied in 64 bits, where two sides within the limit cannot overflow.
        if (std::int64_t{width} * height > kMaxSheetPixels)
            beyond(shown + ": " + std::to_string(std::int64_t{width} * height) + " pixels are beyond the limit of " +
                   std::to_string(kMaxSheetPixels));
        // Each within the limit, many together would still take more memory than any panel needs.
        sheetPixels_ += std::int64_t{width} * height;
        // Counts each size that is given, so a virtual cockpit with both size_mm and pixel_size
        // adds both.
        if (sheetPixels_ > kMaxSheetPixels)
            beyond(shown + ": the windows and textures so far make more than " + std::to_string(kMaxSheetPixels) +
                   " pixels together");
        return {width, height};
    }

    void readSize(PanelWindow& window, std::string_view value) const {
        // In a window "640" sets the width alone, while "640,480" is no whole number and goes on
        // to be read as a pair. A virtual cockpit must give both.
        if (kind_ == SectionKind::Window && whole(value))
            window.widthOnly = side(value, "size_mm=" + printable(value), "width");
        else
            window.size = sheetSize("size_mm", value);
    }

    void readPixelSize(PanelWindow& window, std::string_view value) const {
        window.pixelSize = sheetSize("pixel_size", value);
    }

    // The background the simulator shows at 1024 pixels wide and above, where it is given.
    void readFile(PanelWindow& window, std::string_view value) const {
        // file_1024 wins in either order: if it came first its key is already in window.keys, and
        // if it comes later readFile1024() overwrites this value.
        if (!window.keys.contains("file_1024")) window.background = value;
    }
    void readFile1024(PanelWindow& window, std::string_view value) const { window.background = value; }

    void readColour(PanelWindow& window, std::string_view value) const {
        const std::vector<std::string_view> fields = split(value, ',');
        Pixel colour{0, 0, 0, 255};
        std::uint8_t* channels[] = {&colour.r, &colour.g, &colour.b};
        for (std::size_t i = 0; i < 3; ++i) {
            // With any count but three, the first channel is already empty and fails, so no field
            // is read past the end.
            const auto channel = fields.size() == 3 ? whole(fields[i]) : std::nullopt;
            if (!channel || *channel < 0 || *channel > 255)
                fail("background_color=" + printable(value) + ": want red, green, blue, each 0 to 255");
            *channels[i] = std::uint8_t(*channel);
        }
        window.backgroundColour = colour;
    }

    // Where and whether the simulator opens the window: kept as given, checked no further.
    void readPosition(PanelWindow& window, std::string_view value) const {
        // Text that is no number or lies outside 0 to 99 leaves the position as it was, without an
        // error.
        if (const auto position = whole(value); position && *position >= 0 && *position <= 99)
            window.position = int(*position);
    }
    // Anything but "0" means visible, an empty value included.
    void readVisible(PanelWindow& window, std::string_view value) const { window.visible = value != "0"; }
    void readIdent(PanelWindow& window, std::string_view value) const { window.ident = value; }
    void readTexture(PanelWindow& window, std::string_view value) const { window.texture = value; }

    void readGauge(PanelWindow& window, const std::string& key, std::string_view digits, std::string_view value) const {
        // Each placement loads its library and draws: a panel of thousands is no panel but a way to run out of memory.
        if (placements_ == kMaxPlacedGauges)
            beyond(key + ": more than " + std::to_string(kMaxPlacedGauges) + " gauges in all");
        ++placements_;
        const int gaugeNumber = sectionNumber(digits, key);
        const std::string shown = key + "=" + printable(value, 120);
        // Six at most, so commas within the parameters survive: after a height, "a,b" stays one
        // field.
        const std::vector<std::string_view> fields = split(value, ',', 6);
        if (fields.size() < 3) fail(shown + ": want <library>!<gauge>, x, y[, width[, height[, parameters]]]");
        // Split without a limit, so a second '!' gives three names and is refused.
        const std::vector<std::string_view> names = split(fields[0], '!');
        if (names.size() != 2 || names[0].empty() || names[1].empty())
            fail(shown + ": '" + printable(fields[0]) + "' is not <library>!<gauge>");
        if (!plainName(names[0]))
            fail(shown + ": the library must be a plain file name, not '" + printable(names[0]) + "'");
        GaugePlacement out{.library = std::string(names[0]),
                           .gauge = std::string(names[1]),
                           .x = coordinate(fields[1], shown, "x"),
                           .y = coordinate(fields[2], shown, "y"),
                           .width = {},
                           .height = {},
                           .line = line_,
                           .number = gaugeNumber};
        // An empty field is not skipped: "lib!g,1,2,,50" fails on the width, so a height cannot be
        // given alone.
        if (fields.size() > 3) out.width = side(fields[3], shown, "width");
        if (fields.size() > 4) out.height = side(fields[4], shown, "height");
        if (fields.size() > 5) out.parameters = fields[5];
        // A width alone: the height follows the face, taken here as square.
        if (out.width) placedPixels_ += std::int64_t{*out.width} * out.height.value_or(*out.width);
        // A width of 100 alone adds 10000 pixels; a placement without a width adds nothing to this
        // total.
        if (placedPixels_ > kMaxPlacedPixels)
            beyond(shown + ": the gauges placed so far cover more than " + std::to_string(kMaxPlacedPixels) +
                   " pixels together");
        window.gauges.push_back(std::move(out));
    }

    PanelConfig config_;
    mutable std::size_t placements_ = 0;  // gauges placed so far, in all sections
    mutable std::int64_t sheetPixels_ = 0, placedPixels_ = 0;  // the sizes given so far, together
    int line_ = 0;
    // Keys before the first header are ignored, because reading starts out as skipped.
    SectionKind kind_ = SectionKind::Skipped;
    std::map<std::string, int> sectionLines_, titleLines_;  // lower-case name: first line
};

// The two flags say in which kind of section a key counts. gaugeNN is not listed, since its number
// is part of the name; readKey() handles it first.
const Parser::KeyReader Parser::kKeys[] = {
    // key              window  vcockpit
    {"size_mm",          true,  true,  &Parser::readSize},
    {"file",             true,  false, &Parser::readFile},
    {"file_1024",        true,  false, &Parser::readFile1024},
    {"background_color", true,  true,  &Parser::readColour},
    {"position",         true,  false, &Parser::readPosition},
    {"visible",          true,  false, &Parser::readVisible},
    {"ident",            true,  false, &Parser::readIdent},
    {"pixel_size",       false, true,  &Parser::readPixelSize},
    {"texture",          false, true,  &Parser::readTexture},
};

void Parser::readKey(const std::string& key, std::string_view value) {
    // kind_ is Window or Vcockpit only once startSection() has added an entry, so back() has one
    // to return.
    PanelWindow& window = kind_ == SectionKind::Window ? config_.windows.back() : config_.vcockpits.back();
    if (const auto digits = numberAfter(key, "gauge")) {
        if (firstOf(window.keys, key, key)) readGauge(window, key, *digits, value);
        return;
    }
    const auto reader = std::ranges::find(kKeys, key, &KeyReader::key);
    if (reader == std::end(kKeys)) return;
    // Tested before firstOf(), so a key that does not belong in this section is not noted as a
    // duplicate either.
    if (!(kind_ == SectionKind::Window ? reader->inWindow : reader->inVcockpit)) return;
    // The key is recorded before its reader runs, and a later one of the same name does not reach
    // the reader.
    if (firstOf(window.keys, key, key)) (this->*reader->read)(window, value);
}

}  // namespace

PanelConfig parsePanelConfig(std::string_view text, const std::string& shownName) {
    return Parser(shownName).parse(text);
}

// The path as given is the name that messages about the text show.
PanelConfig readPanelConfig(const std::filesystem::path& file) {
    return parsePanelConfig(readTextFile<ConfigError>(file, "panel configuration"), file.string());
}

}  // namespace host
