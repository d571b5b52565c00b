#include "host/panel/panel_layout.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "host/runner/loaded_gauge.h"
#include "host/drawing/render.h"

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
constexpr int kMinRowWidth = 1280;

}  // namespace

std::vector<std::filesystem::path> gaugeFiles(const std::filesystem::path& distDir) {
    const std::filesystem::path dir = distDir / "gauges";
    if (!std::filesystem::is_directory(dir)) throw std::runtime_error(dir.string() + ": no such directory");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".gau") files.push_back(entry.path());
    if (files.empty()) throw std::runtime_error(dir.string() + ": no .gau files");
    std::sort(files.begin(), files.end());
    return files;
}

GaugeSize measureGauge(const std::filesystem::path& file) {
    const LoadedGauge gauge(file);
    const Renderer renderer(gauge);
    return {file.stem().string(), renderer.width(), renderer.height()};
}

PanelLayout layOutPanel(const std::vector<GaugeSize>& gauges) {
    using Row = std::vector<std::size_t>;  // indices into `gauges`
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
        if (row.size() > 1 && rowWidth(row) > panelWidth) {
            row.pop_back();
            rows.push_back(std::exchange(row, {i}));
        }
    }
    if (!row.empty()) rows.push_back(row);

    PanelLayout layout;
    layout.width = 2 * kMargin;
    for (const Row& r : rows) layout.width = std::max(layout.width, rowWidth(r) + 2 * kMargin);
    int y = kMargin;
    for (const Row& r : rows) {
        int height = 0;
        for (const std::size_t i : r) height = std::max(height, gauges[i].height);
        int x = (layout.width - rowWidth(r)) / 2;  // rows centred
        for (const std::size_t i : r) {
            const GaugeSize& g = gauges[i];
            layout.gauges.push_back({i, g.name, x, y + (height - g.height) / 2, g.width, g.height});
            x += g.width + kGap;
        }
        y += height + kGap;
    }
    layout.height = rows.empty() ? 2 * kMargin : y - kGap + kMargin;
    return layout;
}

}  // namespace host
