// Panel configurations in the simulator's own format: window sections placing
// gauges with lines of the form
//     gaugeNN=<library name>!<gauge name>, x, y[, width[, height]]
// in the window's pixels. With width alone the height keeps the face's
// proportions; with neither the gauge has its face's own size. Comments (// or
// ;) and keys the workbench does not use are skipped.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>


namespace host {

// One line: "<file>:<line>: what is wrong".
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct GaugePlacement {
    std::string library;  // the plug-in file's name without ".gau"
    std::string gauge;    // the gauge inside it
    int x = 0, y = 0;
    std::optional<int> width, height;
    int line = 0;  // where the file places it
};

struct PanelWindow {
    std::string section;  // "Window00"
    std::optional<std::pair<int, int>> size;  // size_mm, when given
    std::vector<GaugePlacement> gauges;
};

struct PanelConfig {
    std::string file;  // as given
    std::vector<PanelWindow> windows;
};

PanelConfig readPanelConfig(const std::filesystem::path& file);
PanelConfig parsePanelConfig(std::string_view text, const std::string& shownName);

}  // namespace host
