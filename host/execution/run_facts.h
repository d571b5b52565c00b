// What only running a gauge tells about it: the free-standing variables it
// binds or refreshes, and the mouse list a version-610 gauge hands over at
// install. Found by one contained start and one tick; the workbench holds it
// against the file (host/runner/run_summary.h).
#pragma once

#include "host/execution/loaded_gauge.h"
#include "host/runner/runner_messages.h"

namespace host {

// Throws GaugeFault when the gauge faults.
RunFacts runFacts(LoadedGauge& gauge);

}  // namespace host
