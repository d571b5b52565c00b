// What a loaded gauge shows now, read from its records and what its callbacks
// returned, as the plain numbers of a scene (host/runner/scene.h).
#pragma once

#include <span>

#include "host/execution/loaded_gauge.h"
#include "host/runner/scene.h"

namespace host {

// Reads what the gauge shows now. Throws LoadError when a record is bad.
Scene sceneOf(const LoadedGauge& gauge);

// An icon's frame count, whichever header version.
std::uint32_t frameCountOf(const LoadedGauge& gauge, const ElementHeader& icon);
// A needle's scale table, checked to lie inside the gauge image.
std::span<const NonlinearityPoint> scaleOf(const LoadedGauge& gauge, const NeedleElement& needle);

}  // namespace host
