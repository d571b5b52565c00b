// The sample panel: every gauge of a bundle laid out in rows like a cockpit
// panel, at the size of its face bitmap. The contact sheet, the sample panel
// configuration and the bench all use this one layout.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/panel/panel_config.h"

namespace host {

// The plug-ins the command line names: each argument a .gau file, a gauges
// folder or a bundle folder holding gauges/. Folders are read in name order.
// Throws std::runtime_error naming an argument that is none of these.
std::vector<std::filesystem::path> gaugeFiles(const std::vector<std::string>& arguments);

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

// The size of a gauge's face (its root bitmap), read from the file alone.
GaugeSize measureGauge(const std::filesystem::path& file);

// The sample panel's configuration in the simulator's format, and the same read back.
std::string sampleConfigText(const PanelLayout& layout);
PanelConfig sampleConfig(const std::vector<GaugeSize>& sizes);

}  // namespace host
