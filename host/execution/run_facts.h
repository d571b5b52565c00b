// What only running a gauge tells about it: the free-standing variables it
// binds or refreshes, and the mouse list a version-610 gauge hands over at
// install. Found by one contained start and one tick.
#pragma once

#include <nlohmann/json.hpp>

#include "host/execution/loaded_gauge.h"

namespace host {

// {"variables": [{"token": t, "at": "header+0xc8"}, ...]}, and "mouseRects" for a
// version-610 gauge. Throws GaugeFault when the gauge faults.
nlohmann::ordered_json runFacts(LoadedGauge& gauge);

}  // namespace host
