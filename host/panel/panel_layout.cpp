/*
 * Turns command-line arguments into a list of plug-in files, measures their faces, packs them into
 * centred rows and writes the result as a panel configuration. sampleConfig chains the steps: the
 * sizes go through layOutPanel, the layout through sampleConfigText and the text through
 * parsePanelConfig, so the sample panel is parsed like any other configuration text. Placements
 * carry the index of their gauge in the caller's list, because the rows change the order. Nothing
 * is kept between calls.
 */
#include "host/panel/panel_layout.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "host/panel/library_search.h"

namespace host {
namespace {

// Row by row: flight and engine speed, flaps and manifold pressure, fuel, gear
// and radios, then the switches. Gauges the rows do not name follow in rows of
// their own, by name.
const std::vector<std::vector<std::string>> kRows = {
    {"vorn_ASI", "vorn_RPM_1", "vorn_RPM_2", "vorn_RPM_3", "vorn_RPM_4"},
    {"PropOSKflaps", "vorn_MP_1", "vorn_MP_2", "vorn_MP_3", "vorn_MP_4"},
    {"PropOSKLeftFuel", "PropOSKRightFuel", "PropOSKLeftFuelVX", "PropOSKRightFuelVX"},
    {"vorn_gear_pos", "vorn_cowl_flap_pos", "oskxpnd", "osknav2", "oskdme"},
    {"qelt_bat_mstr", "qelt_avi_mstr", "qelt_bcn_lgt", "qelt_lnd_lgt", "qelt_nav_lgt", "vorn_light_deploy",
     "vorn_taxi_light", "vorn_panel_light", "vorn_cowl_flap_switch", "vorn_refuel_boom", "vorn_boom_warning",
     "PropOSKdeice"},
};
constexpr int kMargin = 12;
constexpr int kGap = 10;
// Unnamed gauges wrap at this width or at the widest named row, whichever is larger. It is not a
// minimum for the panel, whose width comes from the finished rows.
constexpr int kMinRowWidth = 1280;

}  // namespace

std::vector<std::filesystem::path> gaugeFiles(const std::vector<std::string>& arguments) {
    std::vector<std::filesystem::path> files;
    for (const std::string& argument : arguments) {
        const std::filesystem::path path(argument);
        std::error_code error;
        // The error_code overloads keep a failed lookup from throwing its own exception, so the
        // message below names the argument as typed.
        if (!std::filesystem::is_directory(path, error)) {
            if (!std::filesystem::exists(path, error)) throw std::runtime_error(argument + ": no such file or folder");
            files.push_back(path);
            continue;
        }
        // A bundle holds its plug-ins in gauges/.
        const std::filesystem::path folder =
            std::filesystem::is_directory(path / "gauges", error) ? path / "gauges" : path;
        std::vector<std::filesystem::path> found;
        // A folder that cannot be opened gives an end iterator and so ends in the same error as
        // one without plug-ins. The extension must match exactly, case included.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".gau") found.push_back(entry.path());
        if (found.empty()) throw std::runtime_error(folder.string() + ": no .gau files");
        // Directory order is unspecified. Sorting each folder by itself leaves the order of the
        // arguments intact.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// Read from the file alone: the size of the root element's bitmap.
GaugeSize measureGauge(const std::filesystem::path& file) {
    const FaceSize face = readLibraryHeader(file).face;
    return {file.stem().string(), face.width, face.height};
}

PanelConfig sampleConfig(const std::vector<GaugeSize>& sizes) {
    return parsePanelConfig(sampleConfigText(layOutPanel(sizes)), "the sample panel");
}

PanelLayout layOutPanel(const std::vector<GaugeSize>& gauges) {
    using Row = std::vector<std::size_t>;  // indices into `gauges`
    // Gauges plus the gaps between them, without margins: three gauges 100 wide come to 320.
    auto rowWidth = [&](const Row& row) {
        int width = row.empty() ? 0 : kGap * int(row.size() - 1);
        for (const std::size_t i : row) width += gauges[i].width;
        return width;
    };
    std::vector<Row> rows;
    std::vector<bool> placed(gauges.size());
    for (const auto& names : kRows) {
        Row row;
        for (const std::string& name : names)
            for (std::size_t i = 0; i < gauges.size(); ++i)
                if (!placed[i] && gauges[i].name == name) row.push_back(i), placed[i] = true;
        if (!row.empty()) rows.push_back(row);
    }
    int panelWidth = kMinRowWidth;
    for (const Row& row : rows) panelWidth = std::max(panelWidth, rowWidth(row));
    Row rest;
    for (std::size_t i = 0; i < gauges.size(); ++i)
        if (!placed[i]) rest.push_back(i);
    std::sort(rest.begin(), rest.end(), [&](std::size_t a, std::size_t b) { return gauges[a].name < gauges[b].name; });
    Row row;
    for (const std::size_t i : rest) {
        row.push_back(i);
        // The gauge that overflows starts the next row. With a limit of 1280, two gauges 600 wide
        // fit (1210) and a third (1820) wraps. The size test lets a gauge wider than the limit
        // stand alone instead of leaving an empty row.
        if (row.size() > 1 && rowWidth(row) > panelWidth) {
            row.pop_back();
            rows.push_back(std::exchange(row, {i}));
        }
    }
    if (!row.empty()) rows.push_back(row);

    PanelLayout layout;
    // Starting from the two margins gives an empty list a panel of 24 by 24.
    layout.width = 2 * kMargin;
    for (const Row& r : rows) layout.width = std::max(layout.width, rowWidth(r) + 2 * kMargin);
    int y = kMargin;
    for (const Row& r : rows) {
        int height = 0;
        for (const std::size_t i : r) height = std::max(height, gauges[i].height);
        int x = (layout.width - rowWidth(r)) / 2;  // rows centred
        for (const std::size_t i : r) {
            const GaugeSize& g = gauges[i];
            // Centred on the tallest gauge of the row: one 60 high beside one 100 high sits 20
            // lower.
            layout.gauges.push_back({i, g.name, x, y + (height - g.height) / 2, g.width, g.height});
            x += g.width + kGap;
        }
        y += height + kGap;
    }
    // The loop leaves a gap after the last row, which is taken back here. One row 100 high ends
    // with y at 122 and a panel height of 124.
    layout.height = rows.empty() ? 2 * kMargin : y - kGap + kMargin;
    return layout;
}

std::string sampleConfigText(const PanelLayout& layout) {
    char line[256];
    std::string out =
        "// Sample panel configuration: every gauge of this bundle at the size of its face\n"
        "// bitmap, laid out as in preview/panel.png. Copy the window section into an\n"
        "// aircraft's panel.cfg, renumbering the window to fit.\n"
        "\n"
        "[Window Titles]\n"
        "Window00=Gauges\n"
        "\n"
        "[Window00]\n";
    std::snprintf(line, sizeof line, "size_mm=%d,%d\n", layout.width, layout.height);
    out += line;
    out += "position=0\nvisible=1\nident=MAIN_PANEL\n\n";
    int number = 0;
    for (const Placement& g : layout.gauges) {
        std::snprintf(line, sizeof line, "gauge%02d=%s!%s, %d, %d, %d, %d\n", number++, g.name.c_str(), g.name.c_str(),
                      g.x, g.y, g.width, g.height);
        out += line;
    }
    return out;
}

}  // namespace host
