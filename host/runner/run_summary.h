// What a run told about a gauge (RunFacts), held against the file: the file's
// own records are the truth, and where the run says otherwise (a variable whose
// record holds another token, a mouse list the file does not hold there), the
// file's word is kept and the disagreement said.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/reader/gauge_records.h"
#include "host/runner/runner_messages.h"

namespace host {

struct RunSummary {
    // {"variables": [{"token": t, "at": "header+0xc8"}, ...]}, and "mouseRects" for a version-610 gauge.
    nlohmann::ordered_json json;
    std::vector<std::string> disagreements;
};

RunSummary runSummary(const ModuleView& module, const GaugeRecords& records, const RunFacts& facts);

}  // namespace host
