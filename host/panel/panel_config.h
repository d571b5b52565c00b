// Panel configurations (panel.cfg) read as the simulator reads them: section
// and key names in any case, the first of a key or section given twice (later
// ones are kept aside for lint), comments after // or ;, blank lines. The keys
// the workbench reads, each kept with its line:
//
//   [Window Titles]  windowNN=<title>
//   [WindowNN]       size_mm=w[,h]  file=  file_1024=  background_color=r,g,b  position=  visible=  ident=
//                    gaugeNN=<library>!<gauge>, x, y[, w[, h[, parameters]]]
//   [VcockpitNN]     size_mm=w,h  pixel_size=w,h  texture=  background_color=r,g,b  gaugeNN=...
//
// Gauges are placed in the section's design pixels (size_mm). With width alone
// the height keeps the face's proportions; with neither the gauge has its
// face's own size. The parameter string, which some gauges read, is the rest
// of the line after the height. Other sections and keys (window_size_ratio,
// window_pos, zorder, night files, ...) do not change the picture and are
// skipped quietly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/drawing/image.h"

namespace host {

// What the workbench takes from a configuration, so that no file makes it
// allocate without bound: a number beyond these is an error at its line.
inline constexpr std::size_t kMaxWindows = 64;  // [WindowNN] sections, and as many [VcockpitNN]
inline constexpr std::size_t kMaxPlacedGauges = 1000;  // in all the sections together
inline constexpr std::int64_t kMaxSectionNumber = 999;                  // NN in WindowNN, VcockpitNN, gaugeNN
inline constexpr std::int64_t kMaxSide = 16384;                         // pixels a side of a window, texture or gauge
inline constexpr std::int64_t kMaxSheetPixels = std::int64_t{1} << 26;  // of a window or texture, and of all of them
inline constexpr std::int64_t kMaxPlacedPixels = std::int64_t{1} << 26;  // of every gauge as placed, together
inline constexpr std::int64_t kMaxCoordinate = 16384;                   // how far from the corner a gauge may be placed

// One line: "<file>:<line>: what is wrong", or "<file>: what is wrong".
struct ConfigError : std::runtime_error {
    explicit ConfigError(const std::string& what) : std::runtime_error(what) {}
    ConfigError(const std::string& file, int line, const std::string& problem, bool beyondLimit = false)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + problem),
          line(line),
          problem(problem),
          beyondLimit(beyondLimit) {}

    int line = 0;         // 0: about the file as a whole
    std::string problem;  // without the file and line
    bool beyondLimit = false;
};

struct GaugePlacement {
    std::string library;  // the plug-in file's name without its extension, as written
    std::string gauge;    // the gauge inside it
    int x = 0, y = 0;
    std::optional<int> width = {}, height = {};
    int line = 0;                 // where the file places it
    int number = 0;               // NN of gaugeNN
    std::string parameters = {};  // the parameter string, as written
};

// A [WindowNN] or [VcockpitNN] section.
struct PanelWindow {
    std::string section;                           // "Window00", as written
    std::optional<std::pair<int, int>> size = {};  // size_mm: the design size, in the pixels gauges are placed in
    std::vector<GaugePlacement> gauges = {};
    int line = 0;                       // of the section's header
    int number = 0;                     // NN
    std::optional<int> widthOnly = {};  // size_mm with one number: the height follows the background's proportions
    std::optional<Pixel> backgroundColour = {};  // background_color
    std::map<std::string, int> keys = {};        // every key read, in lower case, with its line

    // [WindowNN]
    std::string title = {};       // from [Window Titles]; empty when it has none
    std::string background = {};  // the bitmap file, as named: file_1024= over file=
    std::string ident = {};
    std::optional<int> position = {};
    bool visible = true;

    // [VcockpitNN]
    std::optional<std::pair<int, int>> pixelSize = {};  // the texture's size
    std::string texture = {};
};

struct WindowTitle {
    std::string key;  // "window00", lower case
    int number = 0;
    std::string title;
    int line = 0;
};

// A key or section after the first of its name, which the simulator does not read.
struct Duplicate {
    std::string name;  // "gauge03", "[Window01]"
    int line = 0;
    int firstLine = 0;
};

struct PanelConfig {
    std::string file;                         // as given
    std::vector<PanelWindow> windows;         // [WindowNN], in the file's order
    std::vector<PanelWindow> vcockpits = {};  // [VcockpitNN]
    std::vector<WindowTitle> titles = {};     // [Window Titles]
    std::vector<Duplicate> duplicates = {};
};

PanelConfig readPanelConfig(const std::filesystem::path& file);
PanelConfig parsePanelConfig(std::string_view text, const std::string& shownName);

}  // namespace host
