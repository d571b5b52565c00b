// The sample panel: every gauge of a bundle laid out in rows like a cockpit
// panel, at the size of its face bitmap. The contact sheet, the sample panel
// configuration and the bench all use this one layout.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host {

// The plug-ins in <dist>/gauges, by name. Throws std::runtime_error when there
// are none.
std::vector<std::filesystem::path> gaugeFiles(const std::filesystem::path& distDir);

struct GaugeSize {
    std::string name;  // library and gauge name
    int width = 0, height = 0;
};

struct Placement {
    std::size_t gauge = 0;  // index in the list laid out
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

struct PanelLayout {
    int width = 0, height = 0;
    std::vector<Placement> gauges;  // row by row
};

PanelLayout layOutPanel(const std::vector<GaugeSize>& gauges);

// The size of a gauge's face (its root bitmap).
GaugeSize measureGauge(const std::filesystem::path& file);

}  // namespace host
