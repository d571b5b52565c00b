// The click areas of a gauge with the key events they send, and an overlay
// that draws them over a panel's picture. Finding the events runs the gauge's
// code, in a runner: each area is clicked once on a fresh load of the gauge.
#pragma once

#include <filesystem>
#include <vector>

#include "host/drawing/image.h"
#include "host/panel/panel.h"

namespace host {

// None for a gauge that cannot be loaded and started.
std::vector<AreaEvents> discoverAreaEvents(Panel& panel, const PlacedGauge& placed);

// Outlines every click area of the panel's running gauges on the picture,
// labelled with the name of the key event it sends.
void drawAreas(Panel& panel, Image& picture);

}  // namespace host
