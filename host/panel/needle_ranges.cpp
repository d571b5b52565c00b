/*
 * Reads a gauge file's records and lists the value range of its needles, passing over those with
 * no scale or no variable; the first error among the records is thrown instead.
 */
#include "host/panel/needle_ranges.h"

#include <algorithm>

#include "host/reader/gauge_records.h"

namespace host {

std::vector<NeedleRange> needleRanges(const std::filesystem::path& gauge) {
    const PeFile file = PeFile::read(gauge);
    const ModuleView view(file);
    const GaugeRecords records = readGaugeRecords(view);
    if (const Finding* error = records.firstError()) throw LoadError(error->rejection(file.name()));
    std::vector<NeedleRange> out;
    for (const ElementNode& node : records.elements) {
        if (node.kind != kKindNeedle || node.scale.empty()) continue;
        const std::uint32_t token = node.record.u32("variable.token");
        // A scale may run downwards: first 100 and last 0 come out as low 0, high 100.
        const double first = node.scale.front().f64("value"), last = node.scale.back().f64("value");
        if (token != 0) out.push_back({token, std::min(first, last), std::max(first, last)});
    }
    return out;
}

}  // namespace host
