// The runner's side: a process that holds gauges and runs their code for the
// workbench, one request at a time, on its one gauge thread (as the simulator
// runs gauges on its panel thread). Every call into gauge code still goes
// through the door (containment), so a fault is reported precisely and the
// runner goes on; what the door cannot stop ends the runner, and the workbench
// reports it from the call mark and the way the process ended.
#pragma once

#include <cstdint>

namespace host {

// Answers requests on `fd` until the workbench closes it; the exit status. `memory` is what the
// runner may hold, gauges and all, as its address space is limited.
int serveRequests(int fd, std::uint64_t memory);

}  // namespace host
