// A module as the host reads it, as JSON: the gauge's records with every named
// field and pointers shown as what they point to, then imports, exports and
// bitmaps. Read from the file alone; nothing of the module runs.
#pragma once

#include <nlohmann/json.hpp>

#include "host/reader/gauge_records.h"

namespace host {

// Throws LoadError with the first error the records have.
nlohmann::ordered_json moduleSummary(const ModuleView& module, const GaugeRecords& records);

// One mouse list, as "mouseRects" shows it.
nlohmann::ordered_json mouseRectsSummary(const ModuleView& module, const GaugeRecords& records,
                                          const std::vector<MouseArea>& areas);

// The module's bitmap resources: id, language, size, depth, palette.
nlohmann::ordered_json bitmapsSummary(const PeFile& file);

}  // namespace host
