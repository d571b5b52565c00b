/*
 * Turns the facts of a run into JSON by looking each one up again in the module's file. Variable
 * offsets are resolved from the header record and their tokens read from the file, then the mouse
 * list is parsed at its image offset. What cannot be confirmed becomes a line in disagreements, so
 * nothing is thrown here for a mismatch.
 */
#include "host/runner/run_summary.h"

#include <cstddef>

#include "frame/records.h"
#include "host/reader/gauge_summary.h"
#include "host/reader/text.h"

namespace host {

RunSummary runSummary(const ModuleView& module, const GaugeRecords& records, const RunFacts& facts) {
    RunSummary out{{{"variables", nlohmann::ordered_json::array()}}, {}};
    const std::uint32_t header = records.header ? records.header->address() : module.base();
    for (const FreeVariable& variable : facts.variables) {
        const std::string at = "header" + signedHex(variable.fromHeader);
        // The sum is signed and 64 bits wide, so header 0x1000 with offset -0x2000 comes out
        // negative and is refused below, where 32 bits would wrap to a high address.
        const std::int64_t address = std::int64_t{header} + variable.fromHeader;
        if (address < 0 || address > UINT32_MAX || !module.contains(std::uint32_t(address), sizeof(ModuleVar))) {
            out.disagreements.push_back("the run names a variable at " + at + ", outside the file's image");
            continue;
        }
        const std::uint32_t token = module.u32(std::uint32_t(address) + offsetof(ModuleVar, token));
        if (token != variable.token)
            out.disagreements.push_back("the run read token " + std::to_string(variable.token) + " at " + at +
                                        ", where the file holds " + std::to_string(token));
        out.json["variables"].push_back({{"token", token}, {"at", at}});
    }
    if (facts.mouseList) {
        std::vector<Finding> findings;
        const std::vector<MouseArea> areas = readMouseList(module, module.base() + *facts.mouseList, findings);
        // One finding drops the whole list: mouseRects is then absent, not partial.
        if (findings.empty())
            out.json["mouseRects"] = mouseRectsSummary(module, records, areas);
        else
            out.disagreements.push_back("the mouse list the run names at image+" + hex(*facts.mouseList) +
                                        " does not read from the file: " + findings.front().message);
    }
    return out;
}

}  // namespace host
