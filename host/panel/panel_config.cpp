#include "host/panel/panel_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "host/panel/text_file.h"

namespace host {
namespace {

constexpr int kMaxCoordinate = 1 << 15;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(trimmed(text.substr(start, end - start)));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::optional<int> whole(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < -kMaxCoordinate || value > kMaxCoordinate) return std::nullopt;
    return value;
}

// A library is a plug-in file in the gauges folder: a plain name, so a
// configuration cannot make the workbench open any other path.
bool plainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos;
}

class Parser {
public:
    explicit Parser(std::string shownName) { config_.file = std::move(shownName); }

    PanelConfig parse(std::string_view text) {
        for (std::size_t start = 0;;) {
            const std::size_t end = text.find('\n', start);
            ++line_;
            parseLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        const bool anyGauge = std::ranges::any_of(config_.windows, [](const PanelWindow& w) { return !w.gauges.empty(); });
        if (!anyGauge) throw ConfigError(config_.file + ": places no gauge (no gaugeNN= line in a [WindowNN] section)");
        return std::move(config_);
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw ConfigError(config_.file + ":" + std::to_string(line_) + ": " + what);
    }

    void parseLine(std::string_view line) {
        line = line.substr(0, std::min(line.find("//"), line.find(';')));
        line = trimmed(line);
        if (line.empty()) return;
        if (line.front() == '[') {
            if (line.back() != ']') fail("section header without ']'");
            const std::string section(trimmed(line.substr(1, line.size() - 2)));
            const std::string key = lowered(section);
            inWindow_ = key.starts_with("window") && key != "window titles";
            if (inWindow_) config_.windows.push_back({section, std::nullopt, {}});
            return;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || !inWindow_) return;  // not a key the workbench uses
        const std::string key = lowered(trimmed(line.substr(0, equals)));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key.starts_with("gauge"))
            config_.windows.back().gauges.push_back(placement(key, value));
        else if (key == "size_mm")
            config_.windows.back().size = size(value);
    }

    GaugePlacement placement(const std::string& key, std::string_view value) const {
        const std::string shown = key + "=" + std::string(value);
        const std::vector<std::string_view> fields = split(value, ',');
        if (fields.size() < 3 || fields.size() > 5)
            fail(shown + ": want <library>!<gauge>, x, y[, width[, height]]");
        const std::vector<std::string_view> names = split(fields[0], '!');
        if (names.size() != 2 || names[0].empty() || names[1].empty())
            fail(shown + ": '" + std::string(fields[0]) + "' is not <library>!<gauge>");
        if (!plainName(names[0])) fail(shown + ": the library must be a plain file name, not '" + std::string(names[0]) + "'");
        GaugePlacement out{std::string(names[0]), std::string(names[1]), 0, 0, std::nullopt, std::nullopt, line_};
        auto number = [&](std::size_t index, const char* what) {
            const auto parsed = whole(fields[index]);
            if (!parsed) fail(shown + ": " + what + " '" + std::string(fields[index]) + "' is not a whole number");
            return *parsed;
        };
        out.x = number(1, "x");
        out.y = number(2, "y");
        if (fields.size() > 3) out.width = number(3, "width");
        if (fields.size() > 4) out.height = number(4, "height");
        if (out.width && *out.width <= 0) fail(shown + ": width must be above 0");
        if (out.height && *out.height <= 0) fail(shown + ": height must be above 0");
        return out;
    }

    std::pair<int, int> size(std::string_view value) const {
        const std::vector<std::string_view> fields = split(value, ',');
        const auto w = fields.size() == 2 ? whole(fields[0]) : std::nullopt;
        const auto h = fields.size() == 2 ? whole(fields[1]) : std::nullopt;
        if (!w || !h || *w <= 0 || *h <= 0) fail("size_mm=" + std::string(value) + ": want width, height");
        return {*w, *h};
    }

    PanelConfig config_;
    int line_ = 0;
    bool inWindow_ = false;
};

}  // namespace

PanelConfig parsePanelConfig(std::string_view text, const std::string& shownName) {
    return Parser(shownName).parse(text);
}

PanelConfig readPanelConfig(const std::filesystem::path& file) {
    return parsePanelConfig(readTextFile<ConfigError>(file, "panel configuration"), file.string());
}

}  // namespace host
