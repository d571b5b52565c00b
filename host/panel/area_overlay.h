// The click areas of a gauge with the key events they send, and an overlay
// that draws them over a panel's picture. Finding the events runs the gauge's
// code, in a runner: each area is clicked once on a fresh load of the gauge.
#pragma once

#include <filesystem>
#include <vector>

#include "host/drawing/image.h"
#include "host/drawing/label_placement.h"
#include "host/panel/panel.h"

namespace host {

// None for a gauge that cannot be loaded and started.
std::vector<AreaEvents> discoverAreaEvents(Panel& panel, const PlacedGauge& placed);

// A label for every click area of the panel's running gauges, naming the key
// event it sends, placed where it can be read (its target is the area's box on
// the panel).
std::vector<PlacedLabel> labelAreas(Panel& panel);

// Outlines every click area on the picture, with its label.
void drawAreas(Panel& panel, Image& picture);

}  // namespace host
