// The gauge as the host reads it, as JSON: records with every named field,
// pointers shown as what they point to, plus imports, exports and bitmaps.
#pragma once

#include <nlohmann/json.hpp>

#include "host/runner/loaded_gauge.h"

namespace host {

// Reads the records as they lie in the file; call before driving the gauge.
nlohmann::ordered_json describeRecords(const LoadedGauge& gauge);

// Drives one start and one tick to find the free-standing variables the gauge
// binds or refreshes: [{"token": t, "at": "header+0xc8"}, ...].
nlohmann::ordered_json discoverVariables(LoadedGauge& gauge);

nlohmann::ordered_json describeGauge(LoadedGauge& gauge);

}  // namespace host
