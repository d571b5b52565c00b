// The click areas of a gauge with the key events they send, and an overlay
// that draws them over a panel's picture. Finding the events runs the gauge's
// code (contained): each area is clicked once on a fresh load of the gauge.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/drawing/image.h"
#include "host/drawing/label_placement.h"
#include "host/panel/panel.h"

namespace host {

struct AreaEvents {
    std::int64_t x = 0, y = 0, width = 0, height = 0;  // in gauge pixels
    int cursor = 0;
    std::vector<std::uint32_t> keyEvents;  // as sent by one click in the middle of the area
};

// None for a gauge that cannot be loaded and started.
std::vector<AreaEvents> discoverAreaEvents(const std::filesystem::path& gauge);

// A label for every click area of the panel's running gauges, naming the key
// event it sends, placed where it can be read (its target is the area's box on
// the panel).
std::vector<PlacedLabel> labelAreas(const Panel& panel);

// Outlines every click area on the picture, with its label.
void drawAreas(const Panel& panel, Image& picture);

}  // namespace host
