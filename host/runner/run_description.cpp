/*
 * Runs a loaded gauge through one start and one tick and returns as JSON what the run shows. The
 * host calls logged from that point on give the variables it initialized or refreshed. For a
 * version-610 header the mouse list is read as well, from the module's file view, and a finding
 * there throws LoadError instead of returning a partial description.
 */
#include "host/runner/run_description.h"

#include <algorithm>

#include "host/reader/describe.h"
#include "host/reader/text.h"

namespace host {
namespace {

using json = nlohmann::ordered_json;

json freeStandingVariables(LoadedGauge& gauge, std::size_t firstCall) {
    json out = json::array();
    std::vector<std::uint32_t> seen;
    for (std::size_t i = firstCall; i < gauge.calls.size(); ++i) {
        const HostCall& call = gauge.calls[i];
        if (call.function != "variableInitialize" && call.function != "variableRefresh") continue;
        const std::uint32_t at = call.args.at(0);
        // Calls can repeat an address, as when start initializes a variable and tick refreshes it;
        // the first call alone gives an entry.
        if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
        seen.push_back(at);
        const auto& variable = gauge.checked<ModuleVar>(reinterpret_cast<void*>(std::uintptr_t{at}), "variable");
        out.push_back({{"token", variable.token},
                       {"at", "header" + signedHex(std::int64_t{at} - address(gauge.header()))}});
    }
    return out;
}

}  // namespace

json describeRun(LoadedGauge& gauge) {
    const std::size_t firstCall = gauge.calls.size();
    gauge.start();
    gauge.tick();
    json out{{"variables", freeStandingVariables(gauge, firstCall)}};
    if (gauge.headerVersion() == kHeaderVersion610) {
        // The list lies in the module's own data: read it where the file has it.
        const ModuleView view(gauge.image().file());
        const GaugeRecords records = readGaugeRecords(view);
        std::vector<Finding> findings;
        std::vector<MouseArea> areas;
        // The pointer is rebased from where the image was loaded to the view's base: list
        // 0x20001234, image 0x20000000 and view 0x10000000 give 0x10001234. Without a list, areas
        // stays empty.
        if (const MouseRect* list = gauge.mouseList())
            areas = readMouseList(view, address(list) - gauge.image().base() + view.base(), findings);
        if (!findings.empty()) throw LoadError(findings.front().rejection(gauge.name()));
        out["mouseRects"] = describeMouseRects(view, records, areas);
    }
    return out;
}

}  // namespace host
