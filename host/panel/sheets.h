// The sheets a panel configuration draws on, as pure layout: every [WindowNN]
// at its design size with its title and background, and every [VcockpitNN] as
// its texture; each gauge at its place in the sheet's pixels. Then the drawn
// sheets laid out in one picture, each under its title, and a window found by
// the name a user gives it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/drawing/image.h"
#include "host/panel/library_search.h"
#include "host/panel/panel_config.h"

namespace host {

// The background of a panel around its gauges.
constexpr Pixel kPanelColour{38, 40, 42, 255};

// A gauge whose face is unknown (its library was not read) is drawn this large
// where the configuration gives no size, so that its frame shows.
inline constexpr int kUnknownFaceSide = 64;

// A gauge's place and size in its section's pixels (size_mm's), as its line places it.
struct GaugeBox {
    int x = 0, y = 0, width = 0, height = 0;
};

struct SheetGauge {
    GaugePlacement placement;                 // as the configuration places it
    GaugeBox placed;                          // there, at its size
    int x = 0, y = 0, width = 0, height = 0;  // on the sheet
};

struct Sheet {
    std::string section;             // "Window00", "VCockpit01", as written
    std::string title;               // a window's title, a virtual cockpit's texture; else the section
    Image background;                // the sheet before its gauges: its size, its colour and its bitmap
    std::vector<SheetGauge> gauges;  // in the order the section places them
    bool sizedByGauges = false;      // no size_mm, pixel_size or background: the box around its gauges
    bool texture = false;            // a virtual cockpit's, not a window
    bool visible = true;             // a window the simulator opens at the start (visible=)
    FaceSize design = {};            // the pixels its gauges are placed in: a texture's size_mm, a window's own
};

// The face of the library a placement names, when it could be read.
using FaceOf = std::function<std::optional<FaceSize>(const GaugePlacement&)>;

// Where the configuration gives width alone the height keeps the face's proportions;
// where it gives neither the gauge has its face's size.
FaceSize placedSize(const GaugePlacement& placement, std::optional<FaceSize> face);

// Windows first, then virtual cockpits, each in the file's order. `backgrounds`
// holds the windows' bitmaps by section (readBackgrounds); a window missing
// there has none. Pure black in a bitmap is transparent: the sheet's colour
// (background_color, else the panel colour) shows there. Throws ConfigError at
// a section whose size, taken from its bitmap or its gauges, is beyond the limits.
std::vector<Sheet> panelSheets(const PanelConfig& config, const FaceOf& faceOf,
                               const std::map<std::string, Image>& backgrounds);

// The sheets one below another, each under its title.
struct SheetLayout {
    int width = 0, height = 0;
    std::vector<std::pair<int, int>> origins;  // each sheet's top-left corner in the picture
};
SheetLayout layOutSheets(std::span<const Sheet> sheets);

// The picture of the sheets, `drawn[i]` being sheets[i] with its gauges drawn on it.
Image drawSheets(std::span<const Sheet> sheets, std::span<const Image> drawn);

// A [WindowNN] section by title, ident or section name, or a [VcockpitNN] by
// texture or section name, case ignored. Throws ConfigError naming the nearest
// names when none is so named.
const PanelWindow& windowNamed(const PanelConfig& config, std::string_view name);
// The configuration with that one section alone.
PanelConfig onlySection(const PanelConfig& config, std::string_view name);

}  // namespace host
