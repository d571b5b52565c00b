/*
 * Starts a gauge and ticks it once, then records its free-standing variables and mouse list as
 * offsets, which hold wherever the image was mapped.
 */
#include "host/execution/run_facts.h"

namespace host {

RunFacts runFacts(LoadedGauge& gauge) {
    gauge.start();
    gauge.tick();
    RunFacts facts;
    // Offsets from the header are signed, as a variable may lie below it.
    for (ModuleVar* variable : gauge.freeStandingVariables())
        facts.variables.push_back({gauge.checked(variable, "variable").token,
                                   std::int64_t{address(variable)} - address(gauge.header())});
    if (gauge.headerVersion() == kHeaderVersion610)
        if (const MouseRect* list = gauge.mouseList()) facts.mouseList = address(list) - gauge.image().base();
    return facts;
}

}  // namespace host
