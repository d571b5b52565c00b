/*
 * Works out how large each window and cockpit texture of a panel is, where its gauges lie on it,
 * and how all of them stack into one picture. panelSheets turns the configuration's sections into
 * Sheets with their backgrounds ready; layOutSheets stacks sheets downwards under title bands;
 * drawSheets copies finished images into that layout, so it needs one image per sheet, in the same
 * order. Gauge positions start in design pixels and stay there for windows, but are rescaled for
 * textures. windowNamed and onlySection pick out a single section by name.
 */
#include "host/panel/sheets.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "host/drawing/label.h"
#include "host/drawing/resample.h"
#include "host/reader/near_names.h"
#include "host/reader/text.h"

namespace host {
namespace {

constexpr int kTitleBand = 12;  // a label's height and a little room under it
constexpr int kSheetGap = 10;
constexpr std::size_t kLongestTitle = 64;
constexpr Pixel kPictureColour{16, 16, 18, 255};
constexpr Pixel kTitleInk{236, 236, 230, 255};

using Size64 = std::pair<std::int64_t, std::int64_t>;

// A sheet's size, whichever way it was found, within the limits of a size read from the file.
FaceSize checkedSheetSize(const PanelConfig& config, const PanelWindow& window, Size64 size, const char* from) {
    const auto [width, height] = size;
    // The sides are tested before the product, so large sides are refused without being
    // multiplied.
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxSheetPixels)
        throw ConfigError(config.file, window.line,
                          "[" + window.section + "]: its size from " + from + ", " + std::to_string(width) + " x " +
                              std::to_string(height) + ", is beyond the limit of " + std::to_string(kMaxSide) +
                              " pixels a side and " + std::to_string(kMaxSheetPixels) + " in all",
                          true);
    return {int(std::max<std::int64_t>(width, 1)), int(std::max<std::int64_t>(height, 1))};
}

// The gauges at their places in the section's design pixels.
std::vector<SheetGauge> placedGauges(const PanelWindow& window, const FaceOf& faceOf) {
    std::vector<SheetGauge> out;
    for (const GaugePlacement& g : window.gauges) {
        const FaceSize size = placedSize(g, faceOf(g));
        // The position is stored twice: the inner rectangle keeps design pixels, while the outer
        // x, y, width and height are what vcockpitSheet overwrites with texture pixels.
        out.push_back({g, {g.x, g.y, size.width, size.height}, g.x, g.y, size.width, size.height});
    }
    return out;
}

// Measured from the sheet's origin, not from the leftmost gauge, so empty space before the gauges
// counts. Gauges of 80 x 80 at (100, 50) and 60 x 30 at (10, 200) give 180 x 230. No gauges give 1
// x 1, and the sums are 64-bit so large coordinates cannot overflow.
Size64 boxAround(const std::vector<SheetGauge>& gauges) {
    Size64 box{1, 1};
    for (const SheetGauge& g : gauges) {
        box.first = std::max(box.first, std::int64_t{g.x} + g.width);
        box.second = std::max(box.second, std::int64_t{g.y} + g.height);
    }
    return box;
}

// Size_mm; with its width alone, the height from the bitmap's proportions or
// the gauges; without it, the bitmap's size, else the box around the gauges.
FaceSize windowSize(const PanelConfig& config, const PanelWindow& window, const Image* bitmap,
                    const std::vector<SheetGauge>& gauges) {
    if (window.size) return {window.size->first, window.size->second};
    if (window.widthOnly && bitmap)
        return checkedSheetSize(
            config, window,
            {*window.widthOnly, std::llround(double(*window.widthOnly) * bitmap->height / bitmap->width)},
            "its bitmap's proportions");
    if (window.widthOnly)
        return checkedSheetSize(config, window, {*window.widthOnly, boxAround(gauges).second}, "its gauges");
    if (bitmap) return {bitmap->width, bitmap->height};
    return checkedSheetSize(config, window, boxAround(gauges), "the box around its gauges");
}

// The sheet's colour with the bitmap over it at the sheet's size, pure black
// transparent (a pixel partly over it is partly covered, so cut edges blend
// into the sheet's colour rather than into black).
Image sheetBackground(const PanelWindow& window, FaceSize size, const Image* bitmap) {
    Image out(size.width, size.height, window.backgroundColour.value_or(kPanelColour));
    // A missing or empty bitmap leaves the plain colour; an empty one would also make the scale
    // factors below divide by zero.
    if (bitmap == nullptr || bitmap->width == 0 || bitmap->height == 0) return out;
    const Patch fitted = resample(*bitmap, Transparency::BlackIsClear, Edges::Extend, 0, 0,
                                  double(size.width) / bitmap->width, double(size.height) / bitmap->height);
    drawPatch(out, fitted, 0, 0, {0, 0, size.width, size.height});
    return out;
}

Sheet windowSheet(const PanelConfig& config, const PanelWindow& window, const FaceOf& faceOf,
                  const std::map<std::string, Image>& backgrounds) {
    const auto found = backgrounds.find(window.section);
    const Image* bitmap = found != backgrounds.end() ? &found->second : nullptr;
    std::vector<SheetGauge> gauges = placedGauges(window, faceOf);
    const FaceSize size = windowSize(config, window, bitmap, gauges);
    const bool sizedByGauges = !window.size && !window.widthOnly && bitmap == nullptr;
    return {window.section, window.title.empty() ? window.section : window.title, sheetBackground(window, size, bitmap),
            std::move(gauges), sizedByGauges, false, window.visible, size};
}

// Gauges are placed in size_mm's pixels and drawn on a texture of pixel_size.
Sheet vcockpitSheet(const PanelConfig& config, const PanelWindow& vcockpit, const FaceOf& faceOf) {
    std::vector<SheetGauge> gauges = placedGauges(vcockpit, faceOf);
    // The two sizes stand in for each other: the design is size_mm, else pixel_size, else the box
    // around the gauges; the texture is pixel_size, else the design. With only one given, the
    // scale is 1.
    const auto given = vcockpit.size ? vcockpit.size : vcockpit.pixelSize;
    const FaceSize design = given ? FaceSize{given->first, given->second}
                                  : checkedSheetSize(config, vcockpit, boxAround(gauges), "the box around its gauges");
    const FaceSize texture =
        vcockpit.pixelSize ? FaceSize{vcockpit.pixelSize->first, vcockpit.pixelSize->second} : design;
    auto across = [&](int at) { return int(std::lround(double(at) * texture.width / design.width)); };
    auto down = [&](int at) { return int(std::lround(double(at) * texture.height / design.height)); };
    for (SheetGauge& g : gauges) {
        // Edges are scaled, not widths, so gauges that touch in design pixels still touch on the
        // texture. From 100 to 50 pixels, a gauge at 3 of width 5 covers 2 to 4 and its neighbour
        // at 8 covers 4 to 7; a rounded width of 3 would make the first overlap the second. Both
        // far edges must be found before g.x and g.y are overwritten below.
        const int right = across(g.x + g.width), bottom = down(g.y + g.height);
        g.x = across(g.x);
        g.y = down(g.y);
        g.width = std::max(1, right - g.x);
        g.height = std::max(1, bottom - g.y);
    }
    return {vcockpit.section, vcockpit.texture.empty() ? vcockpit.section : vcockpit.texture,
            sheetBackground(vcockpit, texture, nullptr), std::move(gauges), !given, true, true, design};
}

std::string shownTitle(const Sheet& sheet) { return printable(sheet.title, kLongestTitle); }

}  // namespace

// A width given alone scales the height by the face's proportions, to at least 1: a 200 x 100 face
// placed 50 wide becomes 50 x 25. A height given alone leaves the width at the face's own. Without
// a face, kUnknownFaceSide serves for both sides.
FaceSize placedSize(const GaugePlacement& placement, std::optional<FaceSize> face) {
    const FaceSize own = face.value_or(FaceSize{kUnknownFaceSide, kUnknownFaceSide});
    const int width = placement.width.value_or(own.width);
    const int height = placement.height.value_or(
        placement.width ? std::max(1, int(std::lround(double(width) * own.height / own.width))) : own.height);
    return {width, height};
}

std::vector<Sheet> panelSheets(const PanelConfig& config, const FaceOf& faceOf,
                               const std::map<std::string, Image>& backgrounds) {
    std::vector<Sheet> sheets;
    for (const PanelWindow& window : config.windows) sheets.push_back(windowSheet(config, window, faceOf, backgrounds));
    for (const PanelWindow& vcockpit : config.vcockpits) sheets.push_back(vcockpitSheet(config, vcockpit, faceOf));
    return sheets;
}

SheetLayout layOutSheets(std::span<const Sheet> sheets) {
    SheetLayout out;
    std::int64_t width = 1, top = 0;
    for (const Sheet& sheet : sheets) {
        // Origins point at the sheet itself, below its title band. Sheets 100 and 50 high start at
        // 12 and 134, and the total height is 184, since the gap after the last one is dropped.
        out.origins.emplace_back(0, int(top + kTitleBand));
        width = std::max<std::int64_t>({width, sheet.background.width, labelWidth({shownTitle(sheet)}) + 1});
        top += kTitleBand + sheet.background.height + kSheetGap;
    }
    const std::int64_t height = std::max<std::int64_t>(top - kSheetGap, 1);
    if (const std::string problem = pictureTooLarge(width, height); !problem.empty())
        throw ConfigError("its windows and textures together are too large: " + problem);
    out.width = int(width);
    out.height = int(height);
    return out;
}

Image drawSheets(std::span<const Sheet> sheets, std::span<const Image> drawn) {
    const SheetLayout layout = layOutSheets(sheets);
    Image picture(layout.width, layout.height, kPictureColour);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const auto [left, top] = layout.origins[i];
        drawLabel(picture, left, top - kTitleBand, {shownTitle(sheets[i])}, kTitleInk, kPictureColour);
        const Image& sheet = drawn[i];
        // The rows below are copied without clipping, so an image of another size would not fit
        // the space laid out for it.
        if (sheet.width != sheets[i].background.width || sheet.height != sheets[i].background.height)
            throw std::logic_error("sheet " + sheets[i].section + " drawn at another size than its own");
        for (int y = 0; y < sheet.height; ++y) std::copy_n(&sheet.at(0, y), sheet.width, &picture.at(left, top + y));
    }
    return picture;
}

// Returns a reference into config, which must outlive it. The first match wins, windows before
// cockpit textures. The list of names is complete only if nothing matched, which is the only case
// that uses it.
const PanelWindow& windowNamed(const PanelConfig& config, std::string_view name) {
    std::vector<std::string> names;
    auto named = [&](std::initializer_list<const std::string*> aliases) {
        bool found = false;
        for (const std::string* alias : aliases) {
            if (alias->empty()) continue;
            found = found || sameNoCase(*alias, name);
            names.push_back(*alias);
        }
        return found;
    };
    for (const PanelWindow& window : config.windows)
        if (named({&window.title, &window.ident, &window.section})) return window;
    for (const PanelWindow& vcockpit : config.vcockpits)
        if (named({&vcockpit.texture, &vcockpit.section})) return vcockpit;
    std::string known;
    for (const std::string& n : names) known += (known.empty() ? "" : ", ") + printable(n);
    const std::string near = didYouMean(name, names);
    throw ConfigError(config.file + ": no window named '" + printable(name) + "'" +
                      (near.empty() ? " (it has " + known + ")" : near));
}

}  // namespace host

namespace host {

PanelConfig onlySection(const PanelConfig& config, std::string_view name) {
    // The reference points into config, not into the copy, so clearing the copy's lists below
    // leaves it valid.
    const PanelWindow& section = windowNamed(config, name);
    PanelConfig only = config;
    only.windows.clear();
    only.vcockpits.clear();
    // Compared by address, because both lists hold the same type and a name could occur in each.
    const bool cockpit = std::ranges::any_of(config.vcockpits, [&](const PanelWindow& v) { return &v == &section; });
    (cockpit ? only.vcockpits : only.windows).push_back(section);
    return only;
}

}  // namespace host
