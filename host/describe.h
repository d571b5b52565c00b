// The gauge as the host reads it, as JSON: records with every named field,
// pointers shown as what they point to, plus imports, exports and bitmaps.
#pragma once

#include <nlohmann/json.hpp>

#include "host/panel.h"

namespace host {

// Reads the records as they lie in the file; call before driving the gauge.
nlohmann::ordered_json describeRecords(const Panel& panel);

// Drives one start and one frame to find the free-standing variables the gauge
// binds or refreshes: [{"token": t, "at": "header+0xc8"}, ...].
nlohmann::ordered_json discoverVariables(Panel& panel);

nlohmann::ordered_json describeGauge(Panel& panel);

}  // namespace host
