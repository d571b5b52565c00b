#include "host/execution/run_facts.h"

#include "host/reader/gauge_summary.h"
#include "host/reader/text.h"

namespace host {
namespace {

using json = nlohmann::ordered_json;

json freeStandingVariables(const LoadedGauge& gauge) {
    json out = json::array();
    for (ModuleVar* variable : gauge.freeStandingVariables()) {
        const auto& record = gauge.checked(variable, "variable");
        out.push_back({{"token", record.token},
                       {"at", "header" + signedHex(std::int64_t{address(variable)} - address(gauge.header()))}});
    }
    return out;
}

}  // namespace

json runFacts(LoadedGauge& gauge) {
    gauge.start();
    gauge.tick();
    json out{{"variables", freeStandingVariables(gauge)}};
    if (gauge.headerVersion() == kHeaderVersion610) {
        // The list lies in the module's own data: read it where the file has it.
        const ModuleView view(gauge.image().file());
        const GaugeRecords records = readGaugeRecords(view);
        std::vector<Finding> findings;
        std::vector<MouseArea> areas;
        if (const MouseRect* list = gauge.mouseList())
            areas = readMouseList(view, address(list) - gauge.image().base() + view.base(), findings);
        if (!findings.empty()) throw LoadError(findings.front().rejection(gauge.name()));
        out["mouseRects"] = mouseRectsSummary(view, records, areas);
    }
    return out;
}

}  // namespace host
